// TComponent: a named object that owns the components created for it.
#include "forms/components/Component.h"

#include "forms/Exceptions.h"
#include "forms/SysUtils.h"
#include "forms/components/Layout.h"

namespace forms {

// Owns child components, finds them by name and handles the Name property that every component
// has. This destructor runs after those of derived classes, so children that need a derived part
// must be released earlier through DestroyComponents.
TComponent::~TComponent() { DestroyComponents(); }

// Popping one by one fixes the order, which the vector's own destructor does not promise.
void TComponent::DestroyComponents() {
  while (!components_.empty()) components_.pop_back();
}

void TComponent::AdoptComponent(std::unique_ptr<TComponent> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
}

// Searches direct children only; of equal names the first adopted wins.
TComponent* TComponent::FindComponent(std::string_view name) const {
  const std::string wanted = AsciiLowerCase(name);
  for (const auto& component : components_) {
    if (AsciiLowerCase(component->Name()) == wanted) return component.get();
  }
  return nullptr;
}

void TComponent::InsertChild(TComponent& child) {
  throw Exception("a " + child.Name() + " cannot be placed in " + Name());
}

bool TComponent::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                   LayoutBinder&) {
  if (name == "Name") {
    SetName(value.AsString());
    return true;
  }
  return false;
}

}  // namespace forms
