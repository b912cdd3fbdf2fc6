// The fix-it edit workspace: the fix-it hints of the diagnostics applied
// to in-memory copies of the source lines they touch, per file and per
// line, with later hints on a line kept aligned with the columns of the
// unedited text.  It gives back the edited text of a file, or a unified
// diff of every edited file with three lines of context.  One edit that
// cannot be applied cleanly makes the whole workspace invalid, after which
// it gives nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/cpp/multi-range-location.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/pretty-print.h"

namespace edit_context {

using line_map::fixit_item;
using line_map::multi_range_location;
using pretty_print::pp_writer;

// A map with unique keys kept as a splay tree; it owns its values and
// deletes them with `delete`.
template <typename Key, typename Value>
class keyed_splay_tree {
 public:
  using compare_function = int (*)(Key, Key);

  explicit keyed_splay_tree(compare_function compare) : compare_(compare) {}
  ~keyed_splay_tree();
  keyed_splay_tree(const keyed_splay_tree&) = delete;
  keyed_splay_tree& operator=(const keyed_splay_tree&) = delete;

  // The value of KEY, or null.
  Value* lookup(Key key);
  // Stores VALUE under KEY, deleting the value it replaces.
  void insert(Key key, Value* value);
  // The value of the least key above KEY, or null.
  Value* successor(Key key);
  // Calls VISIT with each key and value, in ascending order of key.
  template <typename Visit>
  void for_each(Visit visit) const;
  bool empty() const { return root_ == nullptr; }

 private:
  struct node {
    Key key;
    Value* value;
    node* left;
    node* right;
  };
  void splay(Key key);

  node* root_ = nullptr;
  compare_function compare_;
};

template <typename Key, typename Value>
keyed_splay_tree<Key, Value>::~keyed_splay_tree() {
  std::vector<node*> pending;
  if (root_ != nullptr) pending.push_back(root_);
  while (!pending.empty()) {
    node* n = pending.back();
    pending.pop_back();
    if (n->left != nullptr) pending.push_back(n->left);
    if (n->right != nullptr) pending.push_back(n->right);
    delete n->value;
    delete n;
  }
}

// Top-down splaying: the node of KEY, or the last one met looking for it,
// becomes the root.
template <typename Key, typename Value>
void keyed_splay_tree<Key, Value>::splay(Key key) {
  if (root_ == nullptr) return;
  node header{};
  node* left_tail = &header;
  node* right_tail = &header;
  node* t = root_;
  for (;;) {
    const int c = compare_(key, t->key);
    if (c < 0) {
      if (t->left == nullptr) break;
      if (compare_(key, t->left->key) < 0) {  // zig-zig: rotate right
        node* y = t->left;
        t->left = y->right;
        y->right = t;
        t = y;
        if (t->left == nullptr) break;
      }
      right_tail->left = t;
      right_tail = t;
      t = t->left;
    } else if (c > 0) {
      if (t->right == nullptr) break;
      if (compare_(key, t->right->key) > 0) {  // zig-zig: rotate left
        node* y = t->right;
        t->right = y->left;
        y->left = t;
        t = y;
        if (t->right == nullptr) break;
      }
      left_tail->right = t;
      left_tail = t;
      t = t->right;
    } else {
      break;
    }
  }
  left_tail->right = t->left;
  right_tail->left = t->right;
  t->left = header.right;
  t->right = header.left;
  root_ = t;
}

template <typename Key, typename Value>
Value* keyed_splay_tree<Key, Value>::lookup(Key key) {
  splay(key);
  return root_ != nullptr && compare_(key, root_->key) == 0 ? root_->value : nullptr;
}

template <typename Key, typename Value>
void keyed_splay_tree<Key, Value>::insert(Key key, Value* value) {
  splay(key);
  if (root_ == nullptr) {
    root_ = new node{key, value, nullptr, nullptr};
    return;
  }
  const int c = compare_(key, root_->key);
  if (c == 0) {
    delete root_->value;
    root_->value = value;
    return;
  }
  node* n = new node{key, value, nullptr, nullptr};
  if (c < 0) {
    n->left = root_->left;
    n->right = root_;
    root_->left = nullptr;
  } else {
    n->right = root_->right;
    n->left = root_;
    root_->right = nullptr;
  }
  root_ = n;
}

template <typename Key, typename Value>
Value* keyed_splay_tree<Key, Value>::successor(Key key) {
  splay(key);
  if (root_ == nullptr) return nullptr;
  if (compare_(root_->key, key) > 0) return root_->value;
  node* n = root_->right;
  if (n == nullptr) return nullptr;
  while (n->left != nullptr) n = n->left;
  return n->value;
}

template <typename Key, typename Value>
template <typename Visit>
void keyed_splay_tree<Key, Value>::for_each(Visit visit) const {
  std::vector<const node*> path;
  const node* n = root_;
  while (n != nullptr || !path.empty()) {
    while (n != nullptr) {
      path.push_back(n);
      n = n->left;
    }
    n = path.back();
    path.pop_back();
    visit(n->key, n->value);
    n = n->right;
  }
}

class edit_workspace;

// Columns at or after START (as they were when the edit was applied) move
// by DELTA.
struct column_shift {
  int start;
  int delta;
};

// A whole line inserted before an edited line, without its newline.
struct inserted_line {
  char* text;  // owned
  int length;
};

class edited_source_line {
 public:
  edited_source_line(int line_number, const char* text, int length);
  ~edited_source_line();
  edited_source_line(const edited_source_line&) = delete;
  edited_source_line& operator=(const edited_source_line&) = delete;

  // Replaces the columns from START up to NEXT (both of the unedited line)
  // by TEXT; a text of more than one byte that ends with a newline is a
  // line inserted before this one instead.  False when the columns do not
  // lie in the line or are reversed.
  bool apply_fixit(int start, int next, const char* text, int length);
  // COLUMN of the unedited line moved through the edits made so far.
  int shifted_column(int column) const;
  // The inserted lines and the edited line, each as a '+' line (the line
  // itself as a context line when only lines were inserted before it).
  void write_plus_lines(pp_writer* printer) const;

  int line_number() const { return line_number_; }
  bool has_shifts() const { return !shifts_.empty(); }
  const char* text() const { return text_; }
  int length() const { return length_; }
  const std::vector<inserted_line>& inserted_lines() const { return inserted_; }

 private:
  int line_number_;
  char* text_;  // always NUL-terminated
  int length_;
  int allocated_;  // length_ < allocated_
  std::vector<column_shift> shifts_;
  std::vector<inserted_line> inserted_;
};

class edited_source {
 public:
  edited_source(edit_workspace* workspace, const char* file_name);
  edited_source(const edited_source&) = delete;
  edited_source& operator=(const edited_source&) = delete;

  const char* file_name() const { return file_name_; }
  // The line for editing, made from the file's text on first use; null
  // when the line cannot be read.
  edited_source_line* line_for_editing(int line_number);
  // The line if it was edited, else null.
  edited_source_line* edited_line_at(int line_number);
  // The number of lines of the file, and in *MISSING_NEWLINE whether its
  // last line has no newline.
  int get_num_lines(bool* missing_newline);

  // The whole edited file; false when a line cannot be read.
  bool write_edited_text(pp_writer* printer);
  // A new text of the edited file, or null; the caller frees it.
  char* edited_source_text();
  void write_file_diff(pp_writer* printer, bool show_file_names);
  // One hunk over old lines OLD_START to OLD_END; its change of the line
  // count.
  int write_diff_hunk(pp_writer* printer, int old_start, int old_end, int new_start);
  void print_run_of_changed_lines(pp_writer* printer, int first, int last);
  int new_line_count(int old_start, int old_end);

 private:
  // Writes line NUMBER of the file as the cache has it; false when it
  // cannot be read.
  bool write_file_line(pp_writer* printer, int number);

  edit_workspace* workspace_;
  const char* file_name_;  // as the location gives it, not copied
  keyed_splay_tree<int, edited_source_line> lines_;
  int line_count_ = -1;
};

class edit_workspace {
 public:
  explicit edit_workspace(input::source_file_cache* file_cache);
  edit_workspace(const edit_workspace&) = delete;
  edit_workspace& operator=(const edit_workspace&) = delete;

  input::source_file_cache* file_cache() const { return file_cache_; }
  bool valid() const { return valid_; }

  // Applies every fix-it hint of LOCATION; a refused or failed one makes
  // the workspace invalid.
  void apply_hints(multi_range_location* location);
  bool apply_hint(const fixit_item* hint);

  edited_source* get_file(const char* file_name);
  edited_source* get_or_insert_file(const char* file_name);

  // A new text of the edited FILE_NAME, or null when the workspace is
  // invalid or the text cannot be made; the caller frees it.
  char* edited_text(const char* file_name);
  int shifted_column_in_file(const char* file_name, int line, int column);

  // The unified diff of every edited file, in order of file name, with
  // "---" and "+++" lines when SHOW_FILE_NAMES; nothing when invalid.
  void write_unified_diff(pp_writer* printer, bool show_file_names);
  // The same as a new text, or null when invalid; the caller frees it.
  char* unified_diff_text(bool show_file_names);

 private:
  input::source_file_cache* file_cache_;
  bool valid_ = true;
  keyed_splay_tree<const char*, edited_source> files_;
};

}  // namespace edit_context
