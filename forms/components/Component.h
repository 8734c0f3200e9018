// TComponent: a named object that owns the components created for it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/Types.h"

namespace forms {

class LayoutValue;
class LayoutBinder;

class TComponent : public TObject {
 public:
  TComponent() = default;
  ~TComponent() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TComponent* Owner() const { return owner_; }

  // Takes ownership of `component`; owned components die with their owner, last first.
  template <class T>
  T& Adopt(std::unique_ptr<T> component) {
    T& ref = *component;
    AdoptComponent(std::move(component));
    return ref;
  }

  // The owned component of that name (letter case ignored), or null.
  TComponent* FindComponent(std::string_view name) const;
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }

  // Sets a property from a layout. Returns false when this class has no property of that
  // name; throws forms::Exception for a value of the wrong kind.
  virtual bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                 LayoutBinder& binder);

  // Takes a component that a layout nests in this one (it is owned by the form). The
  // default refuses: most components hold nothing.
  virtual void InsertChild(TComponent& child);

  // Called once the whole layout has been applied (references resolved).
  virtual void Loaded() {}

  // The form moves to a screen of another pixel density: sizes in pixels (bounds, fonts,
  // images, margins) become `multiplier` / `divisor` times what they were. Components
  // without a size keep everything.
  virtual void ChangeScale(int /*multiplier*/, int /*divisor*/) {}

 protected:
  // Releases the owned components, last first.
  void DestroyComponents();

 private:
  void AdoptComponent(std::unique_ptr<TComponent> component);

  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<std::unique_ptr<TComponent>> components_;
};

}  // namespace forms
