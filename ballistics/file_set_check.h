// What the start-up finds of the file set before it opens anything: whether the files are
// there to be opened, whether the set is to be created, or why it must be refused.
//
// The set is created only when none of its files holds anything: each is missing, or is
// what a program stopped in the middle of creating the set leaves (an index without keys,
// a data file shorter than its status record).
// A data file that is missing, empty or too short beside an index that holds keys, an
// index that is missing or too short beside a data file, a file that is a folder, a FIFO
// or a device, and a file that cannot be read are refused, naming the file and why, and
// nothing is created or changed: the records of a data file that comes back (a drive
// plugged in again, a file restored) keep their keys.
#ifndef TARNO_BALLISTICS_FILE_SET_CHECK_H_
#define TARNO_BALLISTICS_FILE_SET_CHECK_H_

#include <string>

#include "ballistics/file_set.h"

namespace tarno::ballistics {

struct FileSetCheck {
  enum class Plan { kOpen, kCreate, kRefuse };
  Plan plan = Plan::kOpen;
  std::string reason;  // for kRefuse: the file and why, as the start-up failure box says it
};

// Looks at the data file and the indexes of `spec` under `prefix` (the data path as
// DataPathPrefix gives it). Reads nothing but their kinds, sizes and whether they open
// for reading; changes nothing.
FileSetCheck CheckFileSet(const std::string& prefix, const FileSpec& spec);

// Why the data file or an index that passed the check did not open, for the box.
std::string OpenRefusal(const char* file_name, int dos_error);

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_FILE_SET_CHECK_H_
