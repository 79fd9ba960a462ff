// Page access beneath the index operations (engine/index_file.h), for those operations,
// the commit, the verifier's tests and the engine tests.
#ifndef TARNO_ENGINE_INDEX_FILE_INTERNAL_H_
#define TARNO_ENGINE_INDEX_FILE_INTERNAL_H_

#include <cstdint>

#include "engine/index_file.h"
#include "engine/index_page.h"

namespace tarno::engine {

// None runs under RetryOrFail; each returns at once (null for the page ones) while an
// error is latched.

// The widened image of a page, from the upper pages or the stack when it is there (never
// in shared mode), else read into the least recently used slot, which is first written
// back if dirty; a page read with children moves on among the upper pages when there is
// room (engine/page_stack.h). An image in a slot stays valid until 32 other pages have
// been fetched or allocated, an upper page's until its page is freed or its index closed.
PageImage* FetchPage(IndexFile& index, int32_t page);
// A slot for a new page numbered from the free chain, else at the end of the file; the
// image keeps stale bytes until the caller fills it.
PageImage* AllocatePage(IndexFile& index, int32_t* page);
// Marks a cached page changed (shared mode: writes it and the status record at once).
void MarkPageChanged(IndexFile& index, PageImage* image);
// Puts the page on the free chain, writes the status record with root_page and frees the
// slot (or drops the upper page).
void ReleasePage(IndexFile& index, PageImage* image);
// Writes back and frees every slot of this index, writes its changed upper pages (which
// stay, clean); copies root_page into the header.
void WriteBackPages(IndexFile& index);
// Writes every changed page of every index, upper pages included (single-user mode: into
// its file's pending images), and keeps it cached, clean; the commit's first step.
void StageDirtyPages();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_INDEX_FILE_INTERNAL_H_
