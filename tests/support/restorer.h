#pragma once
// Putting process-wide state back after a test: the settings fields a
// fixture changes are kept when it starts and restored when it ends.

#include <functional>
#include <utility>
#include <vector>

namespace varnexa::testing {

// Restores every variable it was asked to keep to the value it had then,
// in the order they were kept, when it goes (or on restore()).
class Restorer {
public:
  Restorer() = default;
  ~Restorer() { restore(); }
  Restorer(const Restorer&) = delete;
  Restorer& operator=(const Restorer&) = delete;

  template <class T>
  void keep(T& Variable) {
    fUndo.push_back([&Variable, saved = Variable] { Variable = saved; });
  }

  // A value behind a getter and a setter.
  template <class Get, class Set>
  void keep(Get&& Getter, Set&& Setter) {
    fUndo.push_back([saved = Getter(), Setter = std::forward<Set>(Setter)] { Setter(saved); });
  }

  void restore() {
    for (const std::function<void()>& undo : fUndo) undo();
    fUndo.clear();
  }

private:
  std::vector<std::function<void()>> fUndo;
};

}  // namespace varnexa::testing
