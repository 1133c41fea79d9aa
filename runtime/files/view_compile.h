// A view compiled against its tables' instances (internal to runtime/files): the
// Vel_VIEW that view entries read, with the filter, the join conditions and the
// order resolved to fields of the calling thread's record buffers.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"
#include "runtime/core/expr_parser.h"
#include "runtime/core/expr_resolver.h"

namespace vel::files {

struct ViewFileInput {
  Drv_FCB* fcb;
  int parent;       // -1 for the primary
  int key;          // 1-based, 0 for a condition join
  bool inner;
  std::string condition;
  std::vector<std::string> links;  // the parent's fields ("PRE:NAME")
};

class ViewCompiled {
 public:
  // Compiles; on failure returns null and *error says what and where.
  static std::unique_ptr<ViewCompiled> build(std::string_view name,
                                             const std::vector<ViewFileInput>& files,
                                             const std::vector<std::string>& projected,
                                             std::string_view filter, std::string_view order,
                                             std::string* error);
  // Replace the filter or the order; false (and nothing changed) when it does not
  // compile.
  bool set_filter(std::string_view text, std::string* error);
  bool set_order(std::string_view text, std::string* error);

  Vel_VIEW* view() { return &view_; }

 private:
  ViewCompiled() = default;
  void refresh();
  // (file, 0-based field) of "PRE:NAME", or false.
  bool find_field(std::string_view name, uint16_t* file, uint16_t* field) const;
  bool parse_order(std::string_view text, std::vector<Vel_VIEWORDER>* out, std::string* error) const;

  std::string name_;
  FieldListResolver resolver_;
  std::vector<Vel_VIEWFILE> files_;
  std::vector<std::string> conditions_;
  std::vector<std::unique_ptr<Expr>> parsed_conditions_;
  std::vector<std::vector<uint16_t>> links_;
  std::vector<Vel_VIEWFIELD> fields_;
  std::vector<Vel_VIEWORDER> order_;
  std::string filter_text_, order_text_;
  Expr filter_;
  Vel_VIEW view_{};
};

}  // namespace vel::files
