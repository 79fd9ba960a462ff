// The field attributes AV, IV and EV and the current field attribute, as the field editor
// names them. The values are kept by the screen library (screen/field_attributes.h), so
// that the choose box below the field editor reads the same bytes.
#ifndef TARNO_FIELDEDIT_FIELD_ATTRIBUTES_H_
#define TARNO_FIELDEDIT_FIELD_ATTRIBUTES_H_

#include "screen/field_attributes.h"

namespace tarno::fieldedit {

using screen::AV;
using screen::CurrentFieldAttr;
using screen::EV;
using screen::IV;
using screen::kDefaultAV;
using screen::kDefaultEV;
using screen::kDefaultIV;
using screen::ResetFieldAttributesForTest;
using screen::SetAV;
using screen::SetCurrentFieldAttr;
using screen::SetEV;
using screen::SetIV;

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_FIELD_ATTRIBUTES_H_
