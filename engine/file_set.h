// The files the engine has open, and in single-user mode the changes each one holds in
// memory until the next commit (engine/journal.h).
//
// Every record file (data file or index) is registered from a successful create or open
// until its close. In single-user mode a record write does not reach the file: it is kept
// here as the new image of that record, and a read of a record with a pending image gets
// that image. The commit takes every pending image of every file, makes them durable
// through the journal and then writes them in place. A fatal error drops them all: what
// was half done is never written, and no later write of this run reaches the files.
//
// In shared mode nothing is held: every write goes to the file at once, as other programs
// must see it.
#ifndef TARNO_ENGINE_FILE_SET_H_
#define TARNO_ENGINE_FILE_SET_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/data_file.h"

namespace tarno::engine {

struct IndexFile;

// One open record file. The DataFile (and the IndexFile holding it) stays where it is
// while the file is open.
struct OpenFileEntry {
  DataFile* file = nullptr;
  std::string name;            // the file's name, kept here so that no lookup needs `file`
  IndexFile* index = nullptr;  // the index this record file belongs to, if any
  // New images of records, by record number, not yet committed.
  std::map<int32_t, std::vector<uint8_t>> pending;
  // The status record as the file holds it on disk (record_size bytes), so that a commit
  // writes it only when it changed.
  std::vector<uint8_t> disk_status;
};

// Registers a file just created or opened (replacing any entry of the same DataFile, whose
// pending images are dropped); `disk_status` is its record 0 as it stands on disk.
void RegisterOpenFile(DataFile& file, const uint8_t* disk_status);
// Marks the registered record file as the one of `index`.
void RegisterIndexOf(IndexFile& index);
// Forgets a file at its close (its pending images are dropped; the close commits first).
void ForgetOpenFile(const DataFile& file);

// Whether record writes of `file` are held until commit: single-user mode, registered.
bool HoldsChanges(const DataFile& file);
// Single-user mode after a fatal error: every write is dropped from now on.
bool ChangesRefused();
// Copies the pending image of the record into `buffer`; false when there is none.
bool ReadPending(const DataFile& file, int32_t record, void* buffer);
// Keeps `buffer` (record_size bytes) as the record's new image.
void WritePending(const DataFile& file, int32_t record, const void* buffer);

// Every registered file, in the order they were opened.
std::vector<OpenFileEntry*> OpenFileEntries();
// Whether a file in the directory of `path` is open ("" for the current directory).
bool DirectoryHasOpenFiles(const std::string& path);

// The directory part of a path, with its trailing '/', or "" for a bare name.
std::string DirectoryOf(const std::string& path);
// The name after the directory part.
std::string BaseNameOf(const std::string& path);

// The fatal path in single-user mode: drops every pending image and every changed page of
// the page stack, and refuses every write until the engine is reset.
void DropPendingChanges();

// Forgets every registration and the refusal (registered with the start-up table's test
// resets).
void ResetFileSetForTest();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_FILE_SET_H_
