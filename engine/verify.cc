/*
 * Checks a data file and its index by reading them page by page and collecting sentences about
 * what does not fit. One Verifier serves one run: journals first, then the data file, then the
 * index, then the references between the two. The data pass leaves a record count and a free map,
 * the index pass leaves the list of record numbers its keys name, and the last pass compares them,
 * so it runs only when both earlier passes reached their end. A finding rarely stops the walk; a
 * pass gives up only where its later reads would have no sound basis.
 */
#include "engine/verify.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "engine/index_page.h"
#include "engine/journal.h"
#include "engine/pending_images.h"
#include "platform/files/file_system.h"

namespace tarno::engine {
namespace {

using platform::FileHandle;

// Low byte first, built in unsigned arithmetic so that the shift into the top bit is well defined.
// Bytes 05 01 00 00 give 261, and FF FF FF FF gives -1, the end mark of a free chain.
int32_t Load32(const uint8_t* p) {
  uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return static_cast<int32_t>(v);
}

std::string Num(int64_t n) { return std::to_string(n); }

// A file opened read-only for the walk, closed when the reader goes.
class Reader {
 public:
  ~Reader() {
    if (handle_ != platform::kNoHandle) fs_->Close(handle_);
  }
  int Open(const std::string& name) {
    fs_ = platform::CurrentFileSystem();
    // If Size fails after a successful Open, the handle is already stored, so the destructor still
    // closes it.
    int code =
        fs_->Open(name, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &handle_);
    if (code == 0) code = fs_->Size(handle_, &size_);
    return code;
  }
  int64_t size() const { return size_; }
  // Exactly n bytes at `offset`, or false.
  bool ReadAt(int64_t offset, void* buffer, size_t n) {
    // The size taken at Open bounds every read, so an offset computed from a damaged page number
    // fails here instead of reaching Seek. A short read also counts as failure, and the buffer may
    // then be partly filled.
    if (offset < 0 || offset + static_cast<int64_t>(n) > size_) return false;
    int64_t pos = 0;
    if (fs_->Seek(handle_, offset, platform::SeekOrigin::kStart, &pos) != 0) return false;
    size_t moved = 0;
    return fs_->Read(handle_, buffer, n, &moved) == 0 && moved == n;
  }

 private:
  platform::FileSystem* fs_ = nullptr;
  FileHandle handle_ = platform::kNoHandle;
  int64_t size_ = 0;
};

// The five little-endian fields in the first 20 bytes of record 0, laid out alike in both files. A
// root_page of 0 means an empty tree, and the data pass does not look at that field.
struct Header {
  int32_t free_head, free_count, root_page, stored_count, record_size;
};

Header DecodeHeader(const uint8_t* b) {
  return Header{Load32(b), Load32(b + 4), Load32(b + 8), Load32(b + 12), Load32(b + 16)};
}

class Verifier {
 public:
  explicit Verifier(const VerifyOptions& options) : o_(options) {
    // Page and item sizes are worked out from this clamped length, not from the option. A
    // key_length of 50 becomes 41, which gives pages of 36 * 41 + 329 = 1805 bytes.
    key_length_ = o_.key_length > kMaxKeyLength ? kMaxKeyLength : o_.key_length;
  }

  VerifyResult Run() {
    // The files as the last whole command left them: a journal beside them is recovered
    // first, as every open does, unless this program has files of that directory open
    // (then the log is its own, and the files stand as its last checkpoint left them).
    for (const std::string* name : {&o_.data_name, &o_.index_name}) {
      // An empty name means that file was not asked for.
      if (name->empty() || DirectoryHasOpenFiles(*name)) continue;
      const JournalRecovery j = RecoverJournal(*name);
      if (j.commits > 0) r_.journal_applied = true;
      if (j.outcome == JournalRecovery::Outcome::kFailed) {
        Problem("the journal beside " + *name + " could not be recovered: " + j.detail + " (" +
                j.file + ", error " + Num(j.error) + ")");
      }
    }
    if (!o_.data_name.empty()) CheckData();
    if (!o_.index_name.empty()) CheckIndex();
    // These flags say that a pass ran to its end, not that it found nothing. Without them
    // data_count_ and free_records_ might be unfilled, and CheckReferences indexes by them.
    if (data_ok_ && index_ok_) CheckReferences();
    // Moves the result out, so Run can be called once per Verifier.
    return std::move(r_);
  }

 private:
  void Problem(std::string text) {
    // The count goes on past the cap, so Ok and Report stay right while the list stays bounded.
    ++r_.problem_count;
    if (r_.problems.size() < static_cast<size_t>(VerifyResult::kMaxProblems)) {
      r_.problems.push_back(std::move(text));
    }
  }

  // Walks a free chain of `count` records of `size` bytes; marks the members in `on_chain`.
  void WalkFreeChain(Reader& file, const char* what, const Header& h, int64_t count, int32_t size,
                     std::vector<uint8_t>& on_chain) {
    int64_t length = 0;
    int32_t n = h.free_head;
    while (n != -1) {
      // Must come before on_chain is indexed. Record 0 is the status record and can't be a member,
      // hence the lower limit of 1.
      if (n < 1 || n >= count) {
        Problem(std::string("the free chain of the ") + what + " reaches " + Num(n) +
                ", which is outside the file (1 to " + Num(count - 1) + ")");
        break;
      }
      // Each member is marked once, so a cycle ends here after at most count - 1 steps.
      if (on_chain[n]) {
        Problem(std::string("the free chain of the ") + what + " loops back to " + Num(n));
        break;
      }
      on_chain[n] = 1;
      ++length;
      uint8_t next[4];
      // The first four bytes of a free record hold the number of the next one. With free_head 3,
      // record 3 holding 1 and record 1 holding -1, the length is 2.
      if (!file.ReadAt(static_cast<int64_t>(n) * size, next, 4)) {
        Problem(std::string("the free chain of the ") + what + " cannot be read at " + Num(n));
        break;
      }
      n = Load32(next);
    }
    // Also compared after a break, so one broken link usually gives two problems. Members behind
    // the break stay unmarked, and the caller then takes them for records in use.
    if (length != h.free_count) {
      Problem(std::string("the status record of the ") + what + " counts " + Num(h.free_count) +
              " free, the free chain holds " + Num(length));
    }
  }

  void CheckData() {
    Reader file;
    int code = file.Open(o_.data_name);
    if (code != 0) {
      Problem("the data file " + o_.data_name + " cannot be opened (DOS error " + Num(code) + ")");
      return;
    }
    uint8_t head[20];
    if (!file.ReadAt(0, head, sizeof head)) {
      Problem("the data file is shorter than its status record");
      return;
    }
    Header h = DecodeHeader(head);
    // The caller's size wins over the stored one. If 100 is expected and the file says 120, the
    // difference is reported and the walk goes on in steps of 100.
    int32_t size = o_.data_record_size != 0 ? o_.data_record_size : h.record_size;
    if (o_.data_record_size != 0 && h.record_size != o_.data_record_size) {
      Problem("the data file's status record gives record size " + Num(h.record_size) +
              ", expected " + Num(o_.data_record_size));
    }
    // Keeps the division below away from zero and makes sure a record can hold the 20 header
    // bytes.
    if (size < 20 || size > 4096) {
      Problem("the data file's record size " + Num(size) + " is outside 20 to 4096");
      return;
    }
    // Whole records only, the status record included, so valid record numbers run from 1 to count
    // - 1.
    const int64_t count = file.size() / size;
    if (count < 1) {
      Problem("the data file is shorter than its status record");
      return;
    }
    // A file as created, before its first commit, holds its status record alone and counts
    // 0; from the first commit on the count is kept current.
    if (h.stored_count != count && !(h.stored_count == 0 && count == 1)) {
      Problem("the data file's status record counts " + Num(h.stored_count) +
              " records, the file holds " + Num(count));
    }
    data_count_ = count;
    free_records_.assign(static_cast<size_t>(count), 0);
    WalkFreeChain(file, "data file", h, count, size, free_records_);
    for (int64_t n = 1; n < count; ++n) {
      if (free_records_[n]) continue;
      ++r_.live_records;
      uint8_t status[4];
      if (file.ReadAt(n * size, status, 4) && Load32(status) != 0) {
        Problem("data record " + Num(n) + " is in use but its status field holds " +
                Num(Load32(status)));
      }
    }
    data_ok_ = true;
  }

  // A limit inherited from an item further up the tree. While set is false that side is open, as
  // on both sides of the root.
  struct Bound {
    bool set = false;
    std::string key;
    int32_t ref = 0;
  };

  // A page still to be visited, with the limits its keys must lie strictly between. A parent of 0
  // marks the root, since page 0 is never a tree page.
  struct Frame {
    int32_t page;
    int32_t depth;
    Bound low, high;
    int32_t parent;
  };

  int Compare(const std::string& a, int32_t ra, const std::string& b, int32_t rb) const {
    return CompareKeys(a.c_str(), b.c_str(), ra, rb, o_.allow_duplicates);
  }

  void CheckIndex() {
    Reader file;
    int code = file.Open(o_.index_name);
    if (code != 0) {
      Problem("the index file " + o_.index_name + " cannot be opened (DOS error " + Num(code) +
              ")");
      return;
    }
    uint8_t head[20];
    if (!file.ReadAt(0, head, sizeof head)) {
      Problem("the index file is shorter than its status record");
      return;
    }
    Header h = DecodeHeader(head);
    const int32_t page_size = PageSize(key_length_);
    // A wrong page size ends the pass, because no page or item offset would be right after it.
    // This is also what a wrong key_length in the options leads to.
    if (h.record_size != page_size) {
      Problem("the index file's page size is " + Num(h.record_size) + ", key length " +
              Num(key_length_) + " needs " + Num(page_size));
      return;
    }
    const int64_t count = file.size() / page_size;
    if (count < 1) {
      Problem("the index file is shorter than its status record");
      return;
    }
    if (h.stored_count != count && !(h.stored_count == 0 && count == 1)) {
      Problem("the index file's status record counts " + Num(h.stored_count) +
              " pages, the file holds " + Num(count));
    }
    std::vector<uint8_t> free_pages(static_cast<size_t>(count), 0);
    WalkFreeChain(file, "index file", h, count, page_size, free_pages);
    in_tree_.assign(static_cast<size_t>(count), 0);
    WalkTree(file, h.root_page, count, page_size);
    // Starts at 1 because page 0 is the status record. Pages under a subtree that WalkTree gave up
    // on are unmarked as well, so one bad page can bring a line here for each page below it.
    for (int64_t n = 1; n < count; ++n) {
      if (in_tree_[n] && free_pages[n]) {
        Problem("page " + Num(n) + " is in the tree and on the free chain");
      } else if (!in_tree_[n] && !free_pages[n]) {
        Problem("page " + Num(n) + " is neither in the tree nor on the free chain");
      }
    }
    index_ok_ = true;
  }

  void WalkTree(Reader& file, int32_t root, int64_t count, int32_t page_size) {
    if (root == 0) return;
    const int item_size = ItemSize(key_length_);
    std::vector<uint8_t> bytes(static_cast<size_t>(page_size));
    int32_t leaf_depth = 0;
    std::vector<Frame> stack;
    stack.push_back(Frame{root, 1, {}, {}, 0});
    while (!stack.empty()) {
      // Moved out of the stack first, because the pushes at the end of the loop may reallocate it.
      Frame f = std::move(stack.back());
      stack.pop_back();
      const std::string where =
          f.parent == 0 ? "the root page " + Num(f.page)
                        : "page " + Num(f.page) + " (child of page " + Num(f.parent) + ")";
      if (f.page < 1 || f.page >= count) {
        Problem(where + " is outside the file (1 to " + Num(count - 1) + ")");
        continue;
      }
      // Marking before the page is read means a page shared by two parents, or a cycle, is walked
      // only once.
      if (in_tree_[f.page]) {
        Problem(where + " is reached a second time");
        continue;
      }
      in_tree_[f.page] = 1;
      ++r_.tree_pages;
      if (f.depth > kPathLevels) {
        Problem(where + " lies deeper than " + Num(kPathLevels) + " levels");
        continue;
      }
      if (f.depth > r_.depth) r_.depth = f.depth;
      if (!file.ReadAt(static_cast<int64_t>(f.page) * page_size, bytes.data(), bytes.size())) {
        Problem(where + " cannot be read");
        continue;
      }
      const int items = bytes[0];
      // Must stop here, as further items would be read past the buffer. With key length 10 a page
      // is 689 bytes and an item 19, so item 37 would start at 5 + 36 * 19 = 689, the very end.
      if (items > kItemsPerPage) {
        Problem(where + " holds " + Num(items) + " items, more than " + Num(kItemsPerPage));
        continue;
      }
      if (f.parent == 0 && items < 1) Problem(where + " holds no items");
      // Reported only; a page with too few items is still readable, so its keys and children are
      // checked as usual.
      if (f.parent != 0 && items < kMinItemsPerPage) {
        Problem(where + " holds " + Num(items) + " items, fewer than " + Num(kMinItemsPerPage));
      }
      struct Entry {
        std::string key;
        int32_t ref;
        int32_t child;
      };
      std::vector<Entry> entries;
      for (int i = 1; i <= items; ++i) {
        const uint8_t* item = bytes.data() + kPageHeaderSize + (i - 1) * item_size;
        const auto* key = reinterpret_cast<const char*>(item + 8);
        // An item is the record number, the child page, then the key with its NUL. The search is
        // limited to key_length_ + 1 bytes so that it can't run into the next item; without a NUL
        // the first key_length_ bytes serve as the key.
        const void* nul = std::memchr(key, 0, static_cast<size_t>(key_length_) + 1);
        if (nul == nullptr) {
          Problem(where + " item " + Num(i) + ": the key has no NUL within " +
                  Num(key_length_ + 1) + " bytes");
        }
        size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - key) : key_length_;
        entries.push_back(Entry{std::string(key, len), Load32(item), Load32(item + 4)});
      }
      // The child left of the first item follows the count byte. It decides whether the page is a
      // leaf, and every item must agree with it.
      const int32_t left = Load32(bytes.data() + 1);
      bool leaf = left == 0;
      bool mixed = false;
      for (const Entry& e : entries) mixed |= (e.child == 0) != leaf;
      if (mixed) Problem(where + " mixes child pages and leaf items");
      for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        r_.keys++;
        refs_.push_back(e.ref);
        // A page hands over all its own keys before those of its children, so the caller does not
        // get one sorted sequence.
        if (o_.visit_key) o_.visit_key(e.key, e.ref);
        if (i > 0 && Compare(entries[i - 1].key, entries[i - 1].ref, e.key, e.ref) >= 0) {
          Problem(where + " item " + Num(i + 1) + ": key \"" + e.key +
                  "\" is not above the item before it");
        }
      }
      // The items were compared with each other above, so the first against the lower limit and
      // the last against the upper one cover the page.
      if (!entries.empty()) {
        const Entry& first = entries.front();
        const Entry& last = entries.back();
        if (f.low.set && Compare(f.low.key, f.low.ref, first.key, first.ref) >= 0) {
          Problem(where + ": key \"" + first.key + "\" is not above the parent item \"" +
                  f.low.key + "\"");
        }
        if (f.high.set && Compare(last.key, last.ref, f.high.key, f.high.ref) >= 0) {
          Problem(where + ": key \"" + last.key + "\" is not below the parent item \"" +
                  f.high.key + "\"");
        }
      }
      if (leaf && !mixed) {
        // Depths start at 1, so 0 means no leaf seen yet. The first clear leaf sets the depth the
        // others are held to.
        if (leaf_depth == 0) leaf_depth = f.depth;
        if (f.depth != leaf_depth) {
          Problem(where + " is a leaf at depth " + Num(f.depth) + ", other leaves are at depth " +
                  Num(leaf_depth));
        }
      }
      // Children, pushed right to left so the walk goes in key order.
      for (int i = items; i >= 0; --i) {
        const int32_t child = i == 0 ? left : entries[i - 1].child;
        if (child == 0) continue;
        // Each child lies between the items on either side of it; the outer two take over this
        // page's own limits. For items C and F the children get (low, C), (C, F) and (F, high).
        Frame c{child, f.depth + 1, {}, {}, f.page};
        if (i == 0) {
          c.low = f.low;
        } else {
          c.low = Bound{true, entries[i - 1].key, entries[i - 1].ref};
        }
        if (i == items) {
          c.high = f.high;
        } else {
          c.high = Bound{true, entries[i].key, entries[i].ref};
        }
        stack.push_back(std::move(c));
      }
    }
  }

  void CheckReferences() {
    std::vector<uint8_t> seen(static_cast<size_t>(data_count_), 0);
    for (int32_t ref : refs_) {
      // The range test guards both lookups after it, and a reference that fails one test is not
      // put to the next.
      if (ref < 1 || ref >= data_count_) {
        Problem("a key refers to record " + Num(ref) + ", outside the data file");
      } else if (free_records_[ref]) {
        // The value before the increment counts: the first key finds 0, the second finds 1 and is
        // reported, the third finds 2 and adds no line.
        Problem("a key refers to record " + Num(ref) + ", which is on the free chain");
      } else if (seen[ref]++ == 1 && o_.every_record_indexed) {
        Problem("record " + Num(ref) + " is referred to by more than one key");
      }
    }
    if (!o_.every_record_indexed) return;
    for (int64_t n = 1; n < data_count_; ++n) {
      if (!free_records_[n] && !seen[n]) Problem("record " + Num(n) + " has no key");
    }
  }

  // A reference, so the options must outlive the Verifier.
  const VerifyOptions& o_;
  int key_length_ = 0;
  VerifyResult r_;
  bool data_ok_ = false;
  bool index_ok_ = false;
  int64_t data_count_ = 0;
  std::vector<uint8_t> free_records_;
  std::vector<uint8_t> in_tree_;
  std::vector<int32_t> refs_;
};

}  // namespace

std::string VerifyResult::Report() const {
  std::string out;
  if (problem_count == 0) {
    out = "no problems found\n";
  } else {
    for (const std::string& p : problems) out += p + "\n";
    // With 205 problems, 200 are printed and the last line says 5 more. The figures follow in
    // either case.
    if (problem_count > static_cast<int64_t>(problems.size())) {
      out += "... and " + Num(problem_count - static_cast<int64_t>(problems.size())) +
             " more problems\n";
    }
  }
  out += Num(keys) + " keys on " + Num(tree_pages) + " pages, depth " + Num(depth) + "; " +
         Num(live_records) + " records in use\n";
  return out;
}

VerifyResult VerifyFiles(const VerifyOptions& options) { return Verifier(options).Run(); }

}  // namespace tarno::engine
