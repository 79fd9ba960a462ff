/*
 * Checks how an output name is resolved to a device, an existing file or a reason for refusal. The
 * fixture builds a temporary folder with two files and a subfolder, and replaces the process
 * environment with a map, so a test decides which device settings exist. Only the fallback to the
 * local printer port depends on the machine, and that test asks the machine first what to expect.
 */
#include "platform/files/devices.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace tarno::platform {
namespace {

namespace fs = std::filesystem;

class DevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarno-dev-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own buffer, and dir_
    // may be copied only afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::ofstream(dir_ + "/printer");
    std::ofstream(dir_ + "/report.txt");
    fs::create_directory(dir_ + "/folder");
  }
  void TearDown() override { fs::remove_all(dir_); }

  OutputTarget Resolve(const std::string& name) {
    // A variable missing from the map reads as an empty string, so the resolver cannot tell unset
    // from empty.
    return ResolveOutputName(name, [this](const char* var) {
      auto it = env_.find(var);
      return it == env_.end() ? std::string() : it->second;
    });
  }

  std::string dir_;
  std::map<std::string, std::string> env_;
};

TEST_F(DevicesTest, DeviceNamesMapThroughTheEnvironment) {
  const std::string printer = dir_ + "/printer";
  env_ = {{"FTPRN", printer},         {"FTLPT2", printer},          {"FTLPT3", printer},
          {"FTAUX", printer},         {"FTCOM1", printer},          {"FTCOM4", printer},
          {"FTCOM2", dir_ + "/gone"}, {"FTLPT1", dir_ + "/printer"}};
  const struct {
    const char* name;
    OutputKind kind;
  } kCases[] = {
      {"PRN", OutputKind::kDevice},    {"prn", OutputKind::kDevice},
      {"Prn:", OutputKind::kDevice},   {"LPT1", OutputKind::kDevice},
      {"lpt2:", OutputKind::kDevice},  {"LPT3", OutputKind::kDevice},
      {"AUX", OutputKind::kDevice},    {"com1", OutputKind::kDevice},
      {"COM4:", OutputKind::kDevice},  {"COM2", OutputKind::kNotReady},  // mapped path missing
      {"COM3", OutputKind::kNotReady},                                   // unset, and no default
      {"CON", OutputKind::kRefused},   {"con:", OutputKind::kRefused},
      {"LPT4", OutputKind::kNotFound}, {"PRN::", OutputKind::kNotFound},
      {"", OutputKind::kNotFound},
  };
  for (const auto& c : kCases) {
    OutputTarget t = Resolve(c.name);
    EXPECT_EQ(t.kind, c.kind) << c.name;
    // Only a resolved device carries a path; the other kinds in this table must leave it empty.
    EXPECT_EQ(t.path, c.kind == OutputKind::kDevice ? printer : "") << c.name;
  }
  // The explicit length 5 keeps the NUL and the X. Built from the plain literal, the string would
  // end at "PRN" and name a device.
  EXPECT_EQ(Resolve(std::string("PRN\0X", 5)).kind, OutputKind::kNotFound)
      << "an embedded NUL is no device name";
}

TEST_F(DevicesTest, PrinterNamesFallBackToTheLocalPort) {
  // Nothing set: PRN and LPT1 use the local printer port if the machine has one.
  const std::string port = fs::exists("/dev/usb/lp0") ? "/dev/usb/lp0" : "/dev/lp0";
  const bool present = fs::exists(port);
  for (const char* name : {"PRN", "LPT1"}) {
    OutputTarget t = Resolve(name);
    EXPECT_EQ(t.kind, present ? OutputKind::kDevice : OutputKind::kNotReady) << name;
    EXPECT_EQ(t.path, present ? port : "") << name;
  }
  // These names have no default port, so without a setting they are not ready on any machine.
  for (const char* name : {"LPT2", "AUX", "COM1"}) {
    EXPECT_EQ(Resolve(name).kind, OutputKind::kNotReady) << name;
  }
  // The mapped path does not exist, so the result must be not ready even where the local port is
  // present.
  env_["FTPRN"] = dir_ + "/gone";
  EXPECT_EQ(Resolve("PRN").kind, OutputKind::kNotReady) << "a setting replaces the default";
}

TEST_F(DevicesTest, OtherNamesAreExistingFiles) {
  OutputTarget t = Resolve(dir_ + "/report.txt");
  EXPECT_EQ(t.kind, OutputKind::kFile);
  EXPECT_EQ(t.path, dir_ + "/report.txt");
  EXPECT_EQ(Resolve(dir_ + "/new.txt").kind, OutputKind::kNotFound) << "output creates no file";
  EXPECT_EQ(Resolve(dir_ + "/folder").kind, OutputKind::kNotFound);
  // A file that happens to be called like a device in another folder is a file.
  std::ofstream(dir_ + "/PRN");
  EXPECT_EQ(Resolve(dir_ + "/PRN").kind, OutputKind::kFile);
}

}  // namespace
}  // namespace tarno::platform
