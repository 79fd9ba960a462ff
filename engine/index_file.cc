#include "engine/index_file.h"

#include <cstring>

#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "engine/index_file_internal.h"
#include "engine/journal_internal.h"
#include "engine/page_stack.h"
#include "engine/pending_images.h"
#include "platform/files/dos_errors.h"

namespace tarno::engine {
namespace {

// An item on its way between pages (passed up by a split, moved by a rebalance).
struct Item {
  int32_t record_ref = 0;
  int32_t child_page = 0;
  char key[kMaxKeyLength + 1] = {};
};

Item GetItem(const PageImage& page, int slot) {
  Item item;
  item.record_ref = RecordRef(page, slot);
  item.child_page = ChildPage(page, slot);
  std::strncpy(item.key, Key(page, slot), kMaxKeyLength);
  return item;
}

void PutItem(PageImage& page, int slot, const Item& item) {
  SetRecordRef(page, slot, item.record_ref);
  SetChildPage(page, slot, item.child_page);
  SetKey(page, slot, item.key);
}

bool Latched() { return EngineErrorLatched() != 0; }

// Damage found in an index (a page that cannot be one, a tree deeper than the path): the
// same fatal path as a failed read of that page, with its number in the report.
void Damaged(IndexFile& index, int32_t page) {
  if (Latched()) return;
  SetEngineError(kErrDiskRead);
  CheckEngineError(index.data, page);
}

// Cuts a caller's key in place to the index's key length.
void CutKey(const IndexFile& index, char* key) {
  if (std::memchr(key, 0, index.key_length) == nullptr) key[index.key_length] = 0;
}

void ReturnKey(const PageImage& page, int slot, int32_t* record_ref, char* key) {
  *record_ref = RecordRef(page, slot);
  std::strcpy(key, Key(page, slot));  // at most key_length characters after ExpandPage
}

// Shared mode: other programs may have changed the tree since the last call.
void RereadRoot(IndexFile& index) {
  if (!EngineMultiUser()) return;
  ReadHeader(index.data);
  if (!Latched()) index.root_page = index.data.header.root_page;
}

// Writes slot n back to its owner's file if it is dirty, then frees it. The page is
// compacted into a copy, so a failed write leaves the slot as it was and still dirty: a
// close after the error (the fatal hook's) writes it again. False on a failed write.
bool EvictSlot(int n) {
  if (Latched()) return false;
  PageSlot& slot = PageStackSlot(n);
  if (slot.dirty != 0 && slot.owner != nullptr) {
    PageImage disk_form = slot.image;
    CompactPage(disk_form, slot.owner->key_length);
    WriteRecordAt(slot.owner->data, slot.page_number, disk_form.bytes);
    if (Latched()) return false;
  }
  FreePageSlot(n);
  return true;
}

// Drops every slot this index object holds without writing it: the pages of a file that
// was never closed must not pass for pages of the file now created or opened.
void ForgetPages(const IndexFile& index) {
  for (int n = 1; n <= kPageStackSlots; ++n) {
    if (PageStackSlot(n).owner == &index) FreePageSlot(n);
  }
  DropUpperPages(&index);
}

// Writes a changed upper page into its file (its pending image) and marks it clean.
void WriteUpperPage(UpperPage& page, void* /*context*/) {
  if (Latched()) return;
  PageImage disk_form = page.image;
  CompactPage(disk_form, page.owner->key_length);
  WriteRecordAt(page.owner->data, page.page_number, disk_form.bytes);
  if (!Latched()) page.dirty = 0;
}

struct Search {
  bool found;
  int k;   // the item found
  int hi;  // the last item below the key, 0 when none is
};

// Halving search of one page; the comparison passes `ref` as the search key's reference.
Search SearchPage(const IndexFile& index, const PageImage& page, const char* key, int32_t ref) {
  int lo = 1;
  int hi = ItemCount(page);
  int k = 0;
  while (lo <= hi) {
    k = (lo + hi) / 2;
    int c = CompareKeys(key, Key(page, k), ref, RecordRef(page, k), index.allow_duplicates != 0);
    if (c <= 0) hi = k - 1;
    if (c >= 0) lo = k + 1;
  }
  return Search{lo - hi > 1, k, hi};
}

int32_t ChildAt(const PageImage& page, int slot) {
  return slot <= 0 ? LeftChild(page) : ChildPage(page, slot);
}

// Appends a path entry; a tree deeper than the path is damaged.
bool PushPath(IndexFile& index, int32_t page, int32_t slot) {
  if (index.path_depth >= kPathLevels) {
    Damaged(index, page);
    return false;
  }
  index.path[index.path_depth] = IndexPathEntry{page, slot};
  ++index.path_depth;
  return true;
}

IndexPathEntry& LastEntry(IndexFile& index) { return index.path[index.path_depth - 1]; }

// Root-to-leaf search that sets the path; EngineOk when the key is found.
void LocateKey(IndexFile& index, int32_t* record_ref, char* key) {
  CutKey(index, key);
  SetEngineOk(false);
  index.path_depth = 0;
  int32_t p = index.root_page;
  bool found = false;
  while (p != 0 && !found) {
    if (!PushPath(index, p, 0)) return;
    PageImage* page = FetchPage(index, p);
    if (page == nullptr) return;
    Search s = SearchPage(index, *page, key, 0);
    int hi = s.hi;
    if (s.found) {
      *record_ref = RecordRef(*page, s.k);
      hi = s.k;
      found = true;
      SetEngineOk(true);
    }
    LastEntry(index).slot = hi;
    p = ChildAt(*page, hi);
  }
  if (!found && index.path_depth > 0) {
    while (index.path_depth > 1 && LastEntry(index).slot == 0) --index.path_depth;
    if (LastEntry(index).slot == 0) index.path_depth = 0;
  }
}

void NextKeyStep(IndexFile& index, int32_t* record_ref, char* key) {
  int32_t r = index.root_page;
  if (index.path_depth > 0) {
    PageImage* page = FetchPage(index, LastEntry(index).page);
    if (page == nullptr) return;
    r = ChildAt(*page, LastEntry(index).slot);
  }
  while (r != 0) {
    if (!PushPath(index, r, 0)) return;
    PageImage* page = FetchPage(index, r);
    if (page == nullptr) return;
    r = LeftChild(*page);
  }
  if (index.path_depth > 0) {
    PageImage* page = FetchPage(index, LastEntry(index).page);
    if (page == nullptr) return;
    while (index.path_depth > 1 && LastEntry(index).slot >= ItemCount(*page)) {
      --index.path_depth;
      page = FetchPage(index, LastEntry(index).page);
      if (page == nullptr) return;
    }
    IndexPathEntry& last = LastEntry(index);
    if (last.slot < ItemCount(*page)) {
      ++last.slot;
      ReturnKey(*page, last.slot, record_ref, key);
    } else {
      index.path_depth = 0;
    }
  }
  SetEngineOk(index.path_depth != 0);
}

void PreviousKeyStep(IndexFile& index, int32_t* record_ref, char* key) {
  int32_t r = index.root_page;
  if (index.path_depth > 0) {
    PageImage* page = FetchPage(index, LastEntry(index).page);
    if (page == nullptr) return;
    IndexPathEntry& last = LastEntry(index);
    if (last.slot > ItemCount(*page)) last.slot = ItemCount(*page) + 1;  // page shrank meanwhile
    --last.slot;
    r = ChildAt(*page, last.slot);
  }
  while (r != 0) {
    PageImage* page = FetchPage(index, r);
    if (page == nullptr) return;
    if (!PushPath(index, r, ItemCount(*page))) return;
    r = ChildAt(*page, ItemCount(*page));
  }
  if (index.path_depth > 0) {
    while (index.path_depth > 1 && LastEntry(index).slot == 0) --index.path_depth;
    PageImage* page = FetchPage(index, LastEntry(index).page);
    if (page == nullptr) return;
    IndexPathEntry& last = LastEntry(index);
    if (last.slot == 0 || last.slot > ItemCount(*page)) {
      index.path_depth = 0;
    } else {
      ReturnKey(*page, last.slot, record_ref, key);
    }
  }
  SetEngineOk(index.path_depth != 0);
}

// --- Insertion ---

// Inserts into the subtree of page p; true when an item passes up to the caller in *up.
bool InsertDescent(IndexFile& index, int32_t p, const char* key, int32_t ref, Item* up, int depth) {
  if (p == 0) {
    *up = Item{};
    up->record_ref = ref;
    std::strncpy(up->key, key, kMaxKeyLength);
    return true;
  }
  if (depth > kPathLevels) {
    Damaged(index, p);
    return false;
  }
  PageImage* page = FetchPage(index, p);
  if (page == nullptr) return false;
  Search s = SearchPage(index, *page, key, ref);
  if (s.found) {
    SetEngineOk(false);
    return false;
  }
  const int hi = s.hi;
  Item x;
  if (!InsertDescent(index, ChildAt(*page, hi), key, ref, &x, depth + 1)) return false;
  if (Latched()) return false;

  page = FetchPage(index, p);
  if (page == nullptr) return false;
  const int count = ItemCount(*page);
  if (count < kItemsPerPage) {
    MoveItems(*page, hi + 1, count, 1);
    PutItem(*page, hi + 1, x);
    SetItemCount(*page, count + 1);
    MarkPageChanged(index, page);
    return false;
  }

  // A full page splits into P (18 items) and a new page Q (18 items); the middle item M
  // passes up with Q as its child.
  int32_t q_number = 0;
  PageImage* q = AllocatePage(index, &q_number);
  if (q == nullptr) return false;
  Item m;
  if (hi == kMinItemsPerPage) {
    m = x;
    for (int i = 1; i <= 18; ++i) CopyItem(*page, 18 + i, *q, i);
  } else if (hi < kMinItemsPerPage) {
    m = GetItem(*page, 18);
    for (int i = 1; i <= 18; ++i) CopyItem(*page, 18 + i, *q, i);
    MoveItems(*page, hi + 1, 17, 1);
    PutItem(*page, hi + 1, x);
  } else {
    m = GetItem(*page, 19);
    const int r = hi - 18;
    for (int i = 1; i <= r - 1; ++i) CopyItem(*page, 19 + i, *q, i);
    PutItem(*q, r, x);
    for (int i = r + 1; i <= 18; ++i) CopyItem(*page, hi + (i - r), *q, i);
  }
  SetItemCount(*page, 18);
  SetItemCount(*q, 18);
  SetLeftChild(*q, m.child_page);
  m.child_page = q_number;
  MarkPageChanged(index, q);
  *up = m;
  MarkPageChanged(index, page);
  return !Latched();
}

void InsertStep(IndexFile& index, int32_t ref, char* key) {
  CutKey(index, key);
  SetEngineOk(true);
  Item up;
  if (InsertDescent(index, index.root_page, key, ref, &up, 1)) {
    const int32_t old_root = index.root_page;
    PageImage* root = AllocatePage(index, &index.root_page);
    if (root == nullptr) return;
    SetItemCount(*root, 1);
    SetLeftChild(*root, old_root);
    PutItem(*root, 1, up);
    MarkPageChanged(index, root);
  }
  index.path_depth = 0;
}

// --- Removal ---

// Refills child u (17 items, slot r of parent a; r = 0 is the left child) from a
// neighbour, by borrowing or merging. True when a is then too small.
bool Rebalance(IndexFile& index, int32_t a_number, int32_t u_number, int r) {
  PageImage* a = FetchPage(index, a_number);
  if (a == nullptr) return false;
  PageImage* u = FetchPage(index, u_number);
  if (u == nullptr) return false;
  const int a_count = ItemCount(*a);
  if (ItemCount(*u) != kMinItemsPerPage - 1 || a_count < 1 || r < 0 || r > a_count) {
    Damaged(index, u_number);  // only a page below the minimum fill gets here
    return false;
  }
  bool too_small = false;
  if (r < a_count) {
    const int32_t b_number = ChildPage(*a, r + 1);
    PageImage* b = FetchPage(index, b_number);
    if (b == nullptr) return false;
    const int b_count = ItemCount(*b);
    if (b_count < kMinItemsPerPage) {
      Damaged(index, b_number);
      return false;
    }
    const int k = (b_count - 17) / 2;
    CopyItem(*a, r + 1, *u, 18);
    SetChildPage(*u, 18, LeftChild(*b));
    if (k > 0) {
      for (int i = 1; i <= k - 1; ++i) CopyItem(*b, i, *u, 18 + i);
      CopyItem(*b, k, *a, r + 1);
      SetChildPage(*a, r + 1, b_number);
      SetLeftChild(*b, ChildPage(*b, k));
      MoveItems(*b, k + 1, b_count, -k);
      SetItemCount(*b, b_count - k);
      SetItemCount(*u, 17 + k);
      MarkPageChanged(index, b);
    } else {
      for (int i = 1; i <= 18; ++i) CopyItem(*b, i, *u, 18 + i);
      MoveItems(*a, r + 2, a_count, -1);
      SetItemCount(*u, kItemsPerPage);
      SetItemCount(*a, a_count - 1);
      ReleasePage(index, b);
      too_small = a_count - 1 < kMinItemsPerPage;
    }
    MarkPageChanged(index, u);
  } else {
    const int32_t b_number = r == 1 ? LeftChild(*a) : ChildPage(*a, r - 1);
    PageImage* b = FetchPage(index, b_number);
    if (b == nullptr) return false;
    const int b_count = ItemCount(*b);
    if (b_count < kMinItemsPerPage) {
      Damaged(index, b_number);
      return false;
    }
    int n = b_count + 1;
    const int k = (n - 18) / 2;
    if (k > 0) {
      const int32_t u_left = LeftChild(*u);
      MoveItems(*u, 1, 17, k);
      CopyItem(*a, r, *u, k);
      SetChildPage(*u, k, u_left);
      n -= k;
      for (int i = 1; i <= k - 1; ++i) CopyItem(*b, n + i, *u, i);
      SetLeftChild(*u, ChildPage(*b, n));
      CopyItem(*b, n, *a, r);
      SetChildPage(*a, r, u_number);
      SetItemCount(*b, n - 1);
      SetItemCount(*u, 17 + k);
      MarkPageChanged(index, u);
    } else {
      CopyItem(*a, r, *b, n);
      SetChildPage(*b, n, LeftChild(*u));
      for (int i = 1; i <= 17; ++i) CopyItem(*u, i, *b, n + i);
      SetItemCount(*b, kItemsPerPage);
      SetItemCount(*a, a_count - 1);
      ReleasePage(index, u);
      too_small = a_count - 1 < kMinItemsPerPage;
    }
    MarkPageChanged(index, b);
  }
  MarkPageChanged(index, a);
  return too_small && !Latched();
}

// Replaces item k of page p by its predecessor, the last item of the rightmost leaf of
// the subtree s. True when s is then too small.
bool PredecessorStep(IndexFile& index, int32_t s_number, int32_t p_number, int k, int depth) {
  if (depth > kPathLevels) {
    Damaged(index, s_number);
    return false;
  }
  PageImage* s = FetchPage(index, s_number);
  if (s == nullptr) return false;
  const int n = ItemCount(*s);
  if (n == 0) {
    Damaged(index, s_number);
    return false;
  }
  const int32_t x = ChildPage(*s, n);
  if (x != 0) {
    if (PredecessorStep(index, x, p_number, k, depth + 1)) return Rebalance(index, s_number, x, n);
    return false;
  }
  PageImage* p = FetchPage(index, p_number);
  if (p == nullptr) return false;
  SetChildPage(*s, n, ChildPage(*p, k));
  CopyItem(*s, n, *p, k);
  SetItemCount(*s, n - 1);
  MarkPageChanged(index, p);
  MarkPageChanged(index, s);
  return n - 1 < kMinItemsPerPage && !Latched();
}

// Removes the key from the subtree of page p. True when p is then too small.
bool RemoveDescent(IndexFile& index, int32_t p, const char* key, int32_t* ref, int depth) {
  if (p == 0) {
    SetEngineOk(false);
    return false;
  }
  if (depth > kPathLevels) {
    Damaged(index, p);
    return false;
  }
  PageImage* page = FetchPage(index, p);
  if (page == nullptr) return false;
  Search s = SearchPage(index, *page, key, *ref);
  const int32_t n = ChildAt(*page, s.hi);
  if (s.found) {
    *ref = RecordRef(*page, s.k);
    if (n == 0) {
      const int count = ItemCount(*page);
      MoveItems(*page, s.k + 1, count, -1);
      SetItemCount(*page, count - 1);
      MarkPageChanged(index, page);
      return count - 1 < kMinItemsPerPage && !Latched();
    }
    if (PredecessorStep(index, n, p, s.k, depth + 1)) return Rebalance(index, p, n, s.hi);
    return false;
  }
  if (RemoveDescent(index, n, key, ref, depth + 1)) return Rebalance(index, p, n, s.hi);
  return false;
}

void RemoveStep(IndexFile& index, int32_t* ref, char* key) {
  CutKey(index, key);
  SetEngineOk(true);
  if (RemoveDescent(index, index.root_page, key, ref, 1)) {
    PageImage* root = FetchPage(index, index.root_page);
    if (root != nullptr && ItemCount(*root) == 0) {
      index.root_page = LeftChild(*root);
      ReleasePage(index, root);
    }
  }
  index.path_depth = 0;
}

// Close and flush both commit and checkpoint: in single-user mode everything every open
// file holds reaches the disk through the journal; in shared mode the handle is committed.
void CloseStep(IndexFile& index, bool close) {
  if (Latched()) return;
  RereadRoot(index);
  WriteBackPages(index);
  WriteHeader(index.data);
  CommitStep();
  CheckpointStep(index.data.file_name);
  if (close) {
    CloseHandleStep(index.data);
    DropUpperPages(&index);
  } else if (EngineMultiUser()) {
    CommitHandleStep(index.data);
  }
}

// The six tree operations (searches and changes): the index retry class, nothing while
// an error is latched, and in shared mode the root read again before the step.
template <typename Step>
void RunTreeOperation(IndexFile& index, Step&& step) {
  RunEngineStep(OpClass::kIndex, [&] {
    if (Latched()) return;
    RereadRoot(index);
    step();
  });
}

uint8_t ClampKeyLength(uint8_t key_length) {
  return key_length > kMaxKeyLength ? kMaxKeyLength : key_length;
}

}  // namespace

// --- Page access ---

PageImage* FetchPage(IndexFile& index, int32_t page) {
  if (Latched()) return nullptr;
  const bool single_user = !EngineMultiUser();
  if (single_user) {
    // A walk asks for its leaf again and again: the page last fetched is looked at first.
    PageSlot& last = PageStackSlot(PageStackOrder()[kPageStackSlots - 1]);
    if (last.owner == &index && last.page_number == page) return &last.image;
    if (UpperPage* upper = FindUpperPage(&index, page)) return &upper->image;
    const int n = FindPageSlot(&index, page);
    if (n != 0) {
      MakeMostRecent(n);
      return &PageStackSlot(n).image;
    }
  }
  if (page < 1 || page >= index.data.record_count) {
    Damaged(index, page);
    return nullptr;
  }
  const int n = LeastRecentSlot();
  if (!EvictSlot(n)) return nullptr;
  PageSlot& slot = PageStackSlot(n);
  ReadRecordAt(index.data, page, slot.image.bytes);
  if (Latched()) return nullptr;
  ExpandPage(slot.image, index.key_length);
  if (ItemCount(slot.image) > kItemsPerPage) {
    Damaged(index, page);
    return nullptr;
  }
  // A page with children goes among the upper pages; the slot stays free, least recent.
  if (single_user && LeftChild(slot.image) != 0) {
    if (UpperPage* upper = HoldUpperPage(&index, page, slot.image)) {
      FreePageSlot(n);
      return &upper->image;
    }
  }
  slot.owner = &index;
  slot.page_number = page;
  slot.dirty = 0;
  MakeMostRecent(n);
  return &slot.image;
}

PageImage* AllocatePage(IndexFile& index, int32_t* page) {
  if (Latched()) return nullptr;
  const int n = LeastRecentSlot();
  if (!EvictSlot(n)) return nullptr;
  const int32_t number = NextRecordNumber(index.data);
  if (Latched()) return nullptr;
  const int cached = FindPageSlot(&index, number);
  const bool held = FindUpperPage(&index, number) != nullptr;
  if (number < 1 || ((cached != 0 || held) && !EngineMultiUser())) {
    // The free chain handed out a page number that is no page, or a page in use.
    Damaged(index, number);
    return nullptr;
  }
  if (cached != 0) FreePageSlot(cached);  // a stale copy (shared mode never holds changes)
  PageSlot& slot = PageStackSlot(n);
  slot.owner = &index;
  slot.page_number = number;
  slot.dirty = 0;
  MakeMostRecent(n);
  *page = number;
  return &slot.image;
}

void MarkPageChanged(IndexFile& index, PageImage* image) {
  if (Latched()) return;
  const int n = SlotOfImage(image);
  if (n == 0) {
    if (UpperPage* upper = UpperPageOfImage(image)) MarkUpperPageDirty(*upper);
    return;
  }
  PageSlot& slot = PageStackSlot(n);
  slot.dirty = 1;
  if (EngineMultiUser()) {
    CompactPage(slot.image, index.key_length);
    WriteRecordAt(index.data, slot.page_number, slot.image.bytes);
    ExpandPage(slot.image, index.key_length);
    slot.dirty = 0;
    index.data.header.root_page = index.root_page;
    WriteHeader(index.data);
  }
}

void ReleasePage(IndexFile& index, PageImage* image) {
  if (Latched()) return;
  const int n = SlotOfImage(image);
  UpperPage* upper = n == 0 ? UpperPageOfImage(image) : nullptr;
  if (n == 0 && upper == nullptr) return;
  DeleteRecordStep(index.data, n != 0 ? PageStackSlot(n).page_number : upper->page_number);
  index.data.header.root_page = index.root_page;
  WriteHeader(index.data);
  if (n != 0) {
    FreePageSlot(n);
  } else {
    DropUpperPage(*upper);
  }
}

void StageDirtyPages() {
  for (int n = 1; n <= kPageStackSlots; ++n) {
    if (Latched()) return;
    PageSlot& slot = PageStackSlot(n);
    if (slot.dirty == 0 || slot.owner == nullptr) continue;
    PageImage disk_form = slot.image;
    CompactPage(disk_form, slot.owner->key_length);
    WriteRecordAt(slot.owner->data, slot.page_number, disk_form.bytes);
    if (!Latched()) slot.dirty = 0;
  }
  ForEachDirtyUpperPage(nullptr, WriteUpperPage, nullptr);
}

void WriteBackPages(IndexFile& index) {
  if (Latched()) return;
  for (int n = 1; n <= kPageStackSlots; ++n) {
    if (PageStackSlot(n).owner == &index) EvictSlot(n);
  }
  ForEachDirtyUpperPage(&index, WriteUpperPage, nullptr);
  index.data.header.root_page = index.root_page;
}

// --- Public operations ---

void CreateIndexFile(IndexFile& index, const char* name, uint8_t key_length,
                     bool allow_duplicates) {
  key_length = ClampKeyLength(key_length);
  RunEngineStep(OpClass::kData, [&] {
    if (Latched()) return;
    ForgetPages(index);
    index = IndexFile{};
    const int code =
        CreateRecordFile(index.data, name, static_cast<uint16_t>(PageSize(key_length)));
    SetEngineOk(false);
    if (code != 0) {
      SetEngineError(code);
      // Another program holds the set or the file: a refusal that touches nothing, as
      // for a data file. Any other failure to create an index is fatal.
      if (code != platform::kDosAccessDenied) CheckEngineError(name, 0);
      return;
    }
    if (Latched()) return;
    index.allow_duplicates = allow_duplicates ? 1 : 0;
    index.key_length = key_length;
    RegisterIndexOf(index);
    SetEngineOk(true);
  });
}

void OpenIndexFile(IndexFile& index, const char* name, uint8_t key_length, bool allow_duplicates) {
  key_length = ClampKeyLength(key_length);
  RunEngineStep(OpClass::kData, [&] {
    if (Latched()) return;
    ForgetPages(index);
    index = IndexFile{};
    const int code = OpenRecordFile(index.data, name, static_cast<uint16_t>(PageSize(key_length)));
    if (code != 0) {
      SetEngineError(code);
      SetEngineOk(false);
      return;
    }
    SetEngineOk(true);
    if (Latched()) return;
    if (index.data.header.record_size != PageSize(key_length)) {
      SetEngineError(kErrIndexPageSize);
      CheckEngineError(index.data, 0);
      return;
    }
    CheckStatusRecord(index.data);
    if (Latched()) return;
    index.allow_duplicates = allow_duplicates ? 1 : 0;
    index.key_length = key_length;
    index.root_page = index.data.header.root_page;
    index.path_depth = 0;
    RegisterIndexOf(index);
  });
}

void CloseIndexFile(IndexFile& index) {
  RunEngineStep(OpClass::kData, [&] { CloseStep(index, true); });
}

void FlushIndexFile(IndexFile& index) {
  RunEngineStep(OpClass::kData, [&] { CloseStep(index, false); });
}

void EraseIndexFile(IndexFile& index) {
  RunEngineStep(OpClass::kData, [&] {
    CloseStep(index, true);
    if (!Latched()) DeleteFileByName(index.data);
  });
}

void InsertKey(IndexFile& index, int32_t record_ref, char* key) {
  RunTreeOperation(index, [&] { InsertStep(index, record_ref, key); });
}

void RemoveKey(IndexFile& index, int32_t* record_ref, char* key) {
  RunTreeOperation(index, [&] { RemoveStep(index, record_ref, key); });
}

void FindExactKey(IndexFile& index, int32_t* record_ref, char* key) {
  RunTreeOperation(index, [&] {
    LocateKey(index, record_ref, key);
    if (!EngineOk() && index.allow_duplicates != 0 && !Latched()) {
      char wanted[kMaxKeyLength + 1];
      std::strcpy(wanted, key);
      NextKeyStep(index, record_ref, key);
      SetEngineOk(EngineOk() && std::strcmp(key, wanted) == 0);
    }
  });
}

void FindKeyAtOrAfter(IndexFile& index, int32_t* record_ref, char* key) {
  RunTreeOperation(index, [&] {
    LocateKey(index, record_ref, key);
    if (!EngineOk() && !Latched()) NextKeyStep(index, record_ref, key);
  });
}

void ReadNextKey(IndexFile& index, int32_t* record_ref, char* key) {
  RunTreeOperation(index, [&] { NextKeyStep(index, record_ref, key); });
}

void ReadPreviousKey(IndexFile& index, int32_t* record_ref, char* key) {
  RunTreeOperation(index, [&] { PreviousKeyStep(index, record_ref, key); });
}

void ResetKeyPosition(IndexFile& index) { index.path_depth = 0; }

}  // namespace tarno::engine
