#include "support/modules.h"

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/country.h"
#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/video.h"

namespace tarno::support {
namespace {

using M = Module;

struct Row {
  Module module;
  std::initializer_list<Module> needs;
};

// The start-up table in its order; each row's needs are brought up in the order given.
const Row kTable[] = {
    {M::kHandleTable, {}},
    {M::kCursor, {}},
    {M::kDates, {M::kKeyboard}},
    {M::kStrings, {M::kKeyboard}},
    {M::kMemory, {M::kKeyboard}},
    {M::kSharedSpace, {}},
    {M::kKeyboard, {}},
    {M::kAccess, {M::kStrings, M::kSharedSpace, M::kKeyboard, M::kFieldEdit, M::kVideo}},
    {M::kVideo, {M::kCursor, M::kSharedSpace, M::kMemory, M::kKeyboard}},
    {M::kFieldEdit,
     {M::kBreak, M::kStrings, M::kSharedSpace, M::kMemory, M::kCursor, M::kKeyboard, M::kDates,
      M::kVideo}},
    {M::kChooseBox,
     {M::kBreak, M::kCursor, M::kStrings, M::kSharedSpace, M::kMemory, M::kKeyboard, M::kVideo,
      M::kMenus}},
    {M::kEngine, {M::kMemory, M::kKeyboard}},
    {M::kRecordList, {M::kCursor, M::kStrings, M::kKeyboard, M::kEngine, M::kFieldEdit, M::kVideo}},
    {M::kManual,
     {M::kCursor, M::kStrings, M::kSharedSpace, M::kMemory, M::kKeyboard, M::kVideo, M::kMenus,
      M::kFieldEdit}},
    {M::kMenus, {M::kStrings, M::kSharedSpace, M::kMemory, M::kKeyboard, M::kFieldEdit, M::kVideo}},
    {M::kBreak, {}},
};

struct ModuleState {
  std::array<bool, kModuleCount + 1> up{};
  std::array<ModuleWork, kModuleCount + 1> work{};
  std::vector<Module> order;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

int Index(Module m) { return static_cast<int>(m); }

const Row& RowOf(Module m) {
  for (const Row& r : kTable) {
    if (r.module == m) return r;
  }
  return kTable[0];  // unreachable: every module has a row
}

}  // namespace

void BindModuleWork(Module module, ModuleWork work) { State().work[Index(module)] = work; }

void InitModule(Module module) {
  ModuleState& s = State();
  const int i = Index(module);
  if (i < 1 || i > kModuleCount || s.up[i]) return;
  s.up[i] = true;  // set first, so a dependency cycle cannot recurse
  for (Module need : RowOf(module).needs) InitModule(need);
  s.order.push_back(module);
  if (s.work[i] != nullptr) s.work[i]();
}

bool ModuleIsUp(Module module) {
  const int i = Index(module);
  return i >= 1 && i <= kModuleCount && State().up[i];
}

std::string ModuleLabel(Module module) {
  return module == Module::kBreak ? "B" : std::to_string(Index(module));
}

std::string ModuleStartOrder() {
  std::string out;
  for (Module m : State().order) {
    if (!out.empty()) out += ',';
    out += ModuleLabel(m);
  }
  return out;
}

void ResetModulesForTest() { State() = ModuleState(); }

namespace {
// Function-local, so registrations from static initialisers of any file find it built.
std::vector<std::pair<Module, TestReset>>& Resets() {
  static std::vector<std::pair<Module, TestReset>> resets;
  return resets;
}
}  // namespace

bool RegisterTestReset(Module module, TestReset reset) {
  if (reset != nullptr) Resets().emplace_back(module, reset);
  return true;
}

void ResetAllModulesForTest() {
  // The platform's own state first: nothing above it may keep a front end or exit
  // routine from the last test.
  platform::ResetExitRoutinesForTest();
  platform::ResetFrontEndForTest();
  platform::ResetVideoForTest();
  platform::ResetCountryForTest();
  for (const auto& [module, reset] : Resets()) reset();
  ResetModulesForTest();
}

}  // namespace tarno::support
