/*
 * Keeps the process's single front end in one lazily built static slot that installing, looking up
 * and resetting share.
 */
#include "platform/front_end.h"

#include "platform/headless/headless_front_end.h"

namespace tarno::platform {
namespace {

struct FrontEndState {
  std::unique_ptr<FrontEnd> installed;
};

FrontEndState& State() {
  static FrontEndState state;
  return state;
}

}  // namespace

void InstallFrontEnd(std::unique_ptr<FrontEnd> front_end) {
  // The previous front end is destroyed here, so references from CurrentFrontEnd must not outlive
  // this call.
  State().installed = std::move(front_end);
}

FrontEnd& CurrentFrontEnd() {
  auto& installed = State().installed;
  if (!installed) installed = MakeHeadlessFrontEnd(HeadlessOptions{});
  return *installed;
}

void ResetFrontEndForTest() { State().installed.reset(); }

}  // namespace tarno::platform
