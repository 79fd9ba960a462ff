// The steps of the record-file layer beneath its public operations (engine/data_file.h):
// for the index layer, the commit, the verifier's tests and the benchmark. Callers above
// the engine use the public operations only.
#ifndef TARNO_ENGINE_DATA_FILE_INTERNAL_H_
#define TARNO_ENGINE_DATA_FILE_INTERNAL_H_

#include <cstdint>

#include "engine/data_file.h"

namespace tarno::engine {

// None of these runs under RetryOrFail; each returns at once while an error is latched
// and runs the error check itself.

// The positioned transfer of record n: seek (retried once), check, transfer record_size
// bytes, check with n. A failed or short read sets 100, a write 101; in shared mode a
// failed seek sets 100, and a range another program holds locked fails as the transfer.
void ReadRecordAt(DataFile& file, int32_t record, void* buffer);
void WriteRecordAt(DataFile& file, int32_t record, const void* buffer);

// Status record: read it into the header and recompute record_count from the length;
// write it from the header with stored_count = record_count.
void ReadHeader(DataFile& file);
void WriteHeader(DataFile& file);
// The cheap checks of an opened file against its status record: the length a whole
// number of records, no fewer records than the last commit left, the free chain's head
// and count and the root page inside the file. A failure latches 1006 for the file.
void CheckStatusRecord(DataFile& file);

// A number for a new record: the free chain's head (its successor is read from the file)
// or, when the chain is empty, record_count, which then grows by 1.
int32_t NextRecordNumber(DataFile& file);

// Create and open without the wrapper. Both clear `file` and return the DOS code (0 on
// success); the caller decides whether a refusal is an error. On success create has
// written the status record; open has read it, without checking its record size.
int CreateRecordFile(DataFile& file, const char* name, uint16_t record_size);
int OpenRecordFile(DataFile& file, const char* name, uint16_t record_size);
// Close (with the status record written), flush, delete-by-name and the free-chain delete
// without the wrapper. Close and flush re-read the status record first in shared mode
// (the index layer sets root_page after that, through the header it then writes, so it
// calls the two steps below instead when it needs to).
void CloseRecordFile(DataFile& file);
void FlushRecordFile(DataFile& file);
void DeleteFileByName(DataFile& file);
void DeleteRecordStep(DataFile& file, int32_t record);
// Close and commit of the handle alone, with the error check; no status record written.
void CloseHandleStep(DataFile& file);
void CommitHandleStep(DataFile& file);

// A new file's identity: random, never 0. Tests may choose where it comes from (null: the
// random source again); the record-file layer's reset puts the random source back.
uint64_t NewFileIdentity();
void SetIdentitySourceForTest(uint64_t (*source)());

// Record reads and writes of the transfer since the last reset, for the benchmark.
struct TransferCounts {
  int64_t reads = 0;
  int64_t writes = 0;
};
TransferCounts EngineTransferCounts();
void ResetEngineTransferCounts();

// Puts the record-file layer's state back as before start-up (registered with the
// start-up table's test resets).
void ResetDataFilesForTest();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_DATA_FILE_INTERNAL_H_
