// The component classes a layout may name, by class name.
#include "forms/components/ComponentClasses.h"

#include <string>
#include <utility>

#include "forms/components/Dialogs.h"
#include "forms/components/Image.h"
#include "forms/components/StdCtrls.h"
#include "forms/components/Menus.h"

namespace forms {
namespace {

// Makes components from the class names in a layout: CreateComponentOfClass looks the name up in a
// fixed table and calls the Make instance stored beside it.
template <class T>
std::unique_ptr<TComponent> Make() {
  return std::make_unique<T>();
}

using Factory = std::unique_ptr<TComponent> (*)();
// A class added here must derive from TComponent and have a default constructor, since Make passes
// no arguments.
constexpr std::pair<std::string_view, Factory> kClasses[] = {
    {"TImage", Make<TImage>},
    {"TLabel", Make<TLabel>},
    {"TBevel", Make<TBevel>},
    {"TButton", Make<TButton>},
    {"TImageList", Make<TImageList>},
    {"TGroupBox", Make<TGroupBox>},
    {"TRadioButton", Make<TRadioButton>},
    {"TComboBox", Make<TComboBox>},
    {"TLabeledEdit", Make<TLabeledEdit>},
    {"TPopupMenu", Make<TPopupMenu>},
    {"TMenuItem", Make<TMenuItem>},
    {"TOpenPictureDialog", Make<TOpenPictureDialog>},
};

}  // namespace

// The match is exact, letter case included, unlike the search for component names; the caller owns
// the result and must handle null.
std::unique_ptr<TComponent> CreateComponentOfClass(std::string_view className) {
  for (const auto& [name, factory] : kClasses) {
    if (name == className) return factory();
  }
  return nullptr;
}

}  // namespace forms
