#pragma once
// BeginUpdate/EndUpdate as a scope. EndUpdate may raise through an OnChange
// handler; that exception passes on unless another one is already unwinding
// the scope, which must not be replaced.

#include <exception>

namespace varnexa::detail {

template <typename List>
class UpdateScope {
public:
  explicit UpdateScope(List& list) : fList(list), fUnwinding(std::uncaught_exceptions()) { fList.BeginUpdate(); }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;
  ~UpdateScope() noexcept(false) {
    if (std::uncaught_exceptions() > fUnwinding) {
      try {
        fList.EndUpdate();
      } catch (...) {
      }
    } else {
      fList.EndUpdate();
    }
  }

private:
  List& fList;
  int fUnwinding;
};

}  // namespace varnexa::detail
