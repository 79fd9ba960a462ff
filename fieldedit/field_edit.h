// Field editing and its parameters.
#ifndef TARNO_FIELDEDIT_FIELD_EDIT_H_
#define TARNO_FIELDEDIT_FIELD_EDIT_H_

namespace tarno::fieldedit {

// The field-editing initialiser's own work. It sets the data path to the current
// directory now; the editing defaults, the parameter setup file and the screen-saver
// hook are placeholders until the configuration and line-editor steps build them.
void FieldEditModuleWork();

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_FIELD_EDIT_H_
