#include "platform/front_end.h"

#include "platform/headless/headless_front_end.h"

namespace tarno::platform {
namespace {

std::unique_ptr<FrontEnd>& Installed() {
  static std::unique_ptr<FrontEnd> front_end;
  return front_end;
}

}  // namespace

void InstallFrontEnd(std::unique_ptr<FrontEnd> front_end) { Installed() = std::move(front_end); }

FrontEnd& CurrentFrontEnd() {
  auto& installed = Installed();
  if (!installed) installed = MakeHeadlessFrontEnd(HeadlessOptions{});
  return *installed;
}

void ResetFrontEndForTest() { Installed().reset(); }

}  // namespace tarno::platform
