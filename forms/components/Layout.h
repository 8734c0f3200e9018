// Window layouts: the text format, its parsed tree, and what binds it to a form's code.
//
//   object Form1: TForm1
//     Caption = 'Form1'
//     BorderStyle = bsNone
//     OnCreate = FormCreate
//     object Image1: TImage
//       Align = alClient
//     end
//   end
//
// Values are whole numbers, 'quoted text' ('' for a quote), identifiers (enumerations,
// colours, booleans, handler and component names), sets [a, b] and lists of quoted texts
// ('a' 'b', one or more per line).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "forms/Types.h"

namespace forms {

class TComponent;

class LayoutValue {
 public:
  struct Identifier {
    std::string name;
  };
  using Set = std::vector<std::string>;
  // A parenthesised list of quoted texts: ('first' 'second'), as in Items.Strings.
  struct Strings {
    std::vector<std::string> items;
  };

  LayoutValue() = default;
  template <class T>
  explicit LayoutValue(T value) : value_(std::move(value)) {}

  // Each throws forms::Exception when the value is of another kind.
  int AsInteger() const;
  const std::string& AsString() const;
  const std::string& AsIdentifier() const;
  bool AsBoolean() const;
  const Set& AsSet() const;
  const std::vector<std::string>& AsStrings() const;
  TColor AsColor() const;  // a whole number or a colour name (clBlack, clBtnFace, ...)

  int line = 0;  // where the value stands, for error messages

 private:
  std::variant<std::monostate, int, std::string, Identifier, Set, Strings> value_;
};

struct LayoutProperty {
  std::string name;  // may be dotted: Font.Height
  LayoutValue value;
};

struct LayoutObject {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<LayoutProperty> properties;
  std::vector<LayoutObject> children;
};

// Parses a layout. Throws forms::Exception with the line number on a syntax error.
LayoutObject ParseLayout(std::string_view text);

// Maps an enumeration identifier of a layout to its value, or throws.
template <class E>
E LayoutEnum(const LayoutValue& value, std::initializer_list<std::pair<std::string_view, E>> names);

using EventHandler = std::variant<TNotifyEvent, TCloseQueryEvent, TKeyEvent>;

// A form's handlers by name: {"FormCreate", &TForm1::FormCreate}.
class HandlerTable {
 public:
  template <class F>
  void Add(std::string name, F* self, void (F::*method)(TObject*)) {
    handlers_[std::move(name)] = TNotifyEvent([self, method](TObject* s) { (self->*method)(s); });
  }
  template <class F>
  void Add(std::string name, F* self, void (F::*method)(TObject*, bool&)) {
    handlers_[std::move(name)] =
        TCloseQueryEvent([self, method](TObject* s, bool& c) { (self->*method)(s, c); });
  }
  template <class F>
  void Add(std::string name, F* self, void (F::*method)(TObject*, Word&, TShiftState)) {
    handlers_[std::move(name)] = TKeyEvent(
        [self, method](TObject* s, Word& k, TShiftState sh) { (self->*method)(s, k, sh); });
  }
  const EventHandler* Find(const std::string& name) const;

 private:
  std::map<std::string, EventHandler> handlers_;
};

// Finds a file compiled into the program by name; throws forms::Exception when none has it.
using ResourceResolver = std::function<std::span<const std::uint8_t>(std::string_view name)>;

// What a component needs while a layout is applied to it: the form's handlers, the
// components named elsewhere in the same layout, and the program's resource files.
class LayoutBinder {
 public:
  LayoutBinder(const HandlerTable& handlers, TComponent& root, ResourceResolver resources = {})
      : handlers_(handlers), root_(root), resources_(std::move(resources)) {}

  // The bytes of the resource file the quoted text `value` names.
  std::span<const std::uint8_t> Resource(const LayoutValue& value) const;

  // The handler named by `value`, which must have the event's signature.
  template <class Event>
  Event Handler(const LayoutValue& value) const {
    const EventHandler* handler = handlers_.Find(value.AsIdentifier());
    if (!handler) ThrowUnknownHandler(value);
    if (const auto* typed = std::get_if<Event>(handler)) return *typed;
    ThrowWrongHandler(value);
  }

  // Calls `assign` with the component named by `value` once the whole layout is loaded.
  void Reference(const LayoutValue& value, std::function<void(TComponent&)> assign);

  // Resolves every reference; throws for a name no component has.
  void ResolveReferences();

 private:
  [[noreturn]] static void ThrowUnknownHandler(const LayoutValue& value);
  [[noreturn]] static void ThrowWrongHandler(const LayoutValue& value);

  struct PendingReference {
    LayoutValue name;
    std::function<void(TComponent&)> assign;
  };
  const HandlerTable& handlers_;
  TComponent& root_;
  ResourceResolver resources_;
  std::vector<PendingReference> references_;
};

[[noreturn]] void ThrowLayoutError(const LayoutValue& value, const std::string& message);

// A layout's pixels are those of the pixel density it was made at (its PixelsPerInch); on a
// screen of another density each length becomes `multiplier` / `divisor` times as long,
// rounded to the nearest pixel, halves away from zero.
int ScaleLayoutValue(int value, int multiplier, int divisor);
// A control's place scaled by its edges, so that controls that meet at 96 still meet.
TRect ScaleLayoutBounds(const TRect& bounds, int multiplier, int divisor);

template <class E>
E LayoutEnum(const LayoutValue& value,
             std::initializer_list<std::pair<std::string_view, E>> names) {
  const std::string& identifier = value.AsIdentifier();
  for (const auto& [name, result] : names) {
    if (name == identifier) return result;
  }
  ThrowLayoutError(value, "unknown value " + identifier);
}

}  // namespace forms
