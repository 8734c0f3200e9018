// Window layouts: the parser and the binding of handlers and component references.
#include "forms/components/Layout.h"

#include <cctype>
#include <charconv>

#include "forms/Exceptions.h"
#include "forms/components/Component.h"

namespace forms {

// Turns layout text into a tree of objects with typed property values, and links those values to
// handlers, resources and components. Parsing comes first and knows only syntax; the As... methods
// check a value's kind when a component reads it. References to other components are queued by the
// binder and resolved together later, since a name may be used before its object appears. Values
// carry their line, so errors found after parsing can still name it. The functions at the end
// scale layout numbers to another density.
void ThrowLayoutError(const LayoutValue& value, const std::string& message) {
  throw Exception("layout line " + std::to_string(value.line) + ": " + message);
}

int LayoutValue::AsInteger() const {
  if (const int* number = std::get_if<int>(&value_)) return *number;
  // The helper always throws, so no return follows it, here and in the methods below.
  ThrowLayoutError(*this, "a whole number is expected");
}

const std::string& LayoutValue::AsString() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  ThrowLayoutError(*this, "a quoted text is expected");
}

const std::string& LayoutValue::AsIdentifier() const {
  // Names have a type of their own, so a quoted 'True' is a text and is refused where the name
  // True is expected.
  if (const auto* identifier = std::get_if<Identifier>(&value_)) return identifier->name;
  ThrowLayoutError(*this, "a name is expected");
}

bool LayoutValue::AsBoolean() const {
  const std::string& name = AsIdentifier();
  // The comparison is case-sensitive: `true` is an error.
  if (name == "True") return true;
  if (name == "False") return false;
  ThrowLayoutError(*this, "True or False is expected");
}

const LayoutValue::Set& LayoutValue::AsSet() const {
  if (const auto* set = std::get_if<Set>(&value_)) return *set;
  ThrowLayoutError(*this, "a set [...] is expected");
}

const std::vector<std::string>& LayoutValue::AsStrings() const {
  if (const auto* strings = std::get_if<Strings>(&value_)) return strings->items;
  ThrowLayoutError(*this, "a list of quoted texts ('...' '...') is expected");
}

TColor LayoutValue::AsColor() const {
  // A number is taken as the colour value directly; only names go through the table.
  if (const int* number = std::get_if<int>(&value_)) return *number;
  return LayoutEnum<TColor>(*this, {{"clBlack", clBlack},
                                    {"clWhite", clWhite},
                                    {"clBtnFace", clBtnFace},
                                    {"clWindowText", clWindowText}});
}

namespace {

// Recursive descent over one text, with pos_ as the cursor and no backtracking: the next character
// or word decides which rule applies. The first error throws, and no partial tree is returned.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  LayoutObject Document() {
    LayoutObject root = Object();
    SkipSpace();
    if (pos_ < text_.size()) Fail("text after the last 'end'");
    return root;
  }

 private:
  // Reads one object up to its matching `end`, calling itself for nested ones. Children and
  // properties may be mixed; each list keeps its own order. If the text stops before `end`,
  // reading the next property name fails.
  LayoutObject Object() {
    LayoutObject object;
    Expect("object");
    // Taken after Expect has skipped leading space, so it is the line of the word `object` itself.
    object.line = line_;
    object.name = Word();
    SkipSpace();
    Take(':');
    object.className = Word();
    for (;;) {
      SkipSpace();
      if (AtWord("end")) {
        Word();
        return object;
      }
      if (AtWord("object")) {
        object.children.push_back(Object());
        continue;
      }
      LayoutProperty property;
      property.name = DottedWord();
      SkipSpace();
      Take('=');
      property.value = Value();
      object.properties.push_back(std::move(property));
    }
  }

  LayoutValue Value() {
    SkipSpace();
    // Remembered before reading, because a set or list may run over several lines and its errors
    // should name the first.
    const int line = line_;
    LayoutValue value = [&] {
      // The first character settles the kind; whatever fits none of the signs below must be a
      // name.
      if (Peek() == '\'') return LayoutValue(QuotedText());
      if (Peek() == '[') return LayoutValue(SetValue());
      if (Peek() == '(') return LayoutValue(StringsValue());
      if (Peek() == '-' || std::isdigit(static_cast<unsigned char>(Peek()))) {
        return LayoutValue(Number());
      }
      return LayoutValue(LayoutValue::Identifier{Word()});
    }();
    value.line = line;
    return value;
  }

  std::string QuotedText() {
    std::string text;
    Take('\'');
    for (;;) {
      // Refusing line breaks reports a missing quote on its own line. It also keeps line_ right,
      // since only SkipSpace counts lines.
      if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("unterminated text");
      const char c = text_[pos_++];
      if (c == '\'') {
        // A doubled quote stands for one: 'it''s' reads as it's. A single one ends the text.
        if (Peek() != '\'') return text;
        ++pos_;
      }
      text += c;
    }
  }

  LayoutValue::Set SetValue() {
    LayoutValue::Set set;
    Take('[');
    SkipSpace();
    // The empty set is handled apart, because the loop requires a name first and after each comma,
    // so `[a,]` is an error.
    if (Peek() == ']') {
      ++pos_;
      return set;
    }
    for (;;) {
      set.push_back(Word());
      SkipSpace();
      if (Peek() == ']') {
        ++pos_;
        return set;
      }
      Take(',');
    }
  }

  // Items are separated by space or line breaks, not commas; `()` gives an empty list.
  LayoutValue::Strings StringsValue() {
    LayoutValue::Strings strings;
    Take('(');
    for (;;) {
      SkipSpace();
      if (Peek() == ')') {
        ++pos_;
        return strings;
      }
      if (Peek() != '\'') Fail("a quoted text or ')' is expected");
      strings.items.push_back(QuotedText());
    }
  }

  int Number() {
    const std::size_t start = pos_;
    if (Peek() == '-') ++pos_;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) ++pos_;
    int number = 0;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + pos_, number);
    // Catches a lone minus sign and numbers too large for an int.
    if (error != std::errc() || end != text_.data() + pos_) Fail("bad number");
    return number;
  }

  // A dotted name such as EditLabel.Caption stays one string, which components compare whole.
  std::string DottedWord() {
    std::string word = Word();
    while (Peek() == '.') {
      ++pos_;
      word += '.' + Word();
    }
    return word;
  }

  std::string Word() {
    SkipSpace();
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
      ++pos_;
    }
    if (pos_ == start) Fail("a name is expected");
    return std::string(text_.substr(start, pos_ - start));
  }

  // Looks without moving the cursor. The character after the word must not be a letter or digit,
  // so `endpoint` does not count as `end`.
  bool AtWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    const std::size_t after = pos_ + word.size();
    return after >= text_.size() || !std::isalnum(static_cast<unsigned char>(text_[after]));
  }

  void Expect(std::string_view word) {
    SkipSpace();
    if (!AtWord(word)) Fail("'" + std::string(word) + "' is expected");
    pos_ += word.size();
  }

  void Take(char c) {
    SkipSpace();
    if (Peek() != c) Fail(std::string("'") + c + "' is expected");
    ++pos_;
  }

  // Gives '\0' at the end of the text, so callers can compare without checking the bounds.
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') ++line_;
      // A `//` comment is skipped up to its line break but not past it, so the next round counts
      // that line.
      if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        continue;
      }
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
      ++pos_;
    }
  }

  // Names the line the cursor is on, in the same form as ThrowLayoutError, which needs a finished
  // value.
  [[noreturn]] void Fail(const std::string& message) const {
    throw Exception("layout line " + std::to_string(line_) + ": " + message);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

LayoutObject ParseLayout(std::string_view text) { return Parser(text).Document(); }

// Null when the name is unknown; otherwise it points at the table's own entry, not at a copy.
const EventHandler* HandlerTable::Find(const std::string& name) const {
  const auto found = handlers_.find(name);
  return found == handlers_.end() ? nullptr : &found->second;
}

void LayoutBinder::ThrowUnknownHandler(const LayoutValue& value) {
  ThrowLayoutError(value, "no handler named " + value.AsIdentifier());
}

void LayoutBinder::ThrowWrongHandler(const LayoutValue& value) {
  ThrowLayoutError(value, "handler " + value.AsIdentifier() + " does not fit this event");
}

void LayoutBinder::Reference(const LayoutValue& value, std::function<void(TComponent&)> assign) {
  value.AsIdentifier();  // checks the kind now, while the line is known
  references_.push_back({value, std::move(assign)});
}

std::span<const std::uint8_t> LayoutBinder::Resource(const LayoutValue& value) const {
  const std::string& name = value.AsString();
  if (!resources_) ThrowLayoutError(value, "this form finds no resource files (" + name + ")");
  try {
    // Errors from the lookup carry no layout position, so they are caught and thrown again with
    // the value's line.
    return resources_(name);
  } catch (const Exception& error) {
    ThrowLayoutError(value, error.what());
  }
}

void LayoutBinder::ResolveReferences() {
  for (auto& reference : references_) {
    // Searches from the root, so it must run after the whole tree of components is built. An
    // unknown name throws and leaves the queue uncleared.
    TComponent* target = root_.FindComponent(reference.name.AsIdentifier());
    if (!target)
      ThrowLayoutError(reference.name, "no component named " + reference.name.AsIdentifier());
    reference.assign(*target);
  }
  references_.clear();
}

int ScaleLayoutValue(int value, int multiplier, int divisor) {
  if (divisor <= 0 || multiplier == divisor) return value;
  // Multiplied in 64 bits, since the product of two ints may not fit in one.
  const std::int64_t product = static_cast<std::int64_t>(value) * multiplier;
  const std::int64_t half = divisor / 2;
  // Rounds to nearest, halves away from zero, alike for both signs: 5 at 144/96 is (720 + 48) / 96
  // = 8, and -5 gives -8.
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

// Scales the edges, not the width and height, so rectangles that share an edge still share it
// afterwards. The width may round differently: edges 1 and 2 at 3/2 become 2 and 3, so the width
// stays 1, while scaling a width of 1 would give 2.
TRect ScaleLayoutBounds(const TRect& bounds, int multiplier, int divisor) {
  return {ScaleLayoutValue(bounds.left, multiplier, divisor),
          ScaleLayoutValue(bounds.top, multiplier, divisor),
          ScaleLayoutValue(bounds.right, multiplier, divisor),
          ScaleLayoutValue(bounds.bottom, multiplier, divisor)};
}

}  // namespace forms
