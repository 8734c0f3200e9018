// TPicture: holds one graphic of any registered kind and tells its owner when it changes.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "forms/graphics/Graphic.h"

namespace forms {

class TPicture : public TObject {
 public:
  // Picks the graphic class by the file's extension (letter case ignored) and loads the
  // file. Raises EInvalidGraphic for an extension no format claims, and whatever the
  // loading raises; the current graphic is replaced only after a successful load.
  void LoadFromFile(const std::string& fileName);

  // Decodes a file held in memory; `fileName` only chooses the format, as above.
  void LoadFromData(const std::string& fileName, std::span<const std::uint8_t> data);

  // Takes a copy of `graphic`; null clears the picture.
  void Assign(const TGraphic* graphic);

  TGraphic* Graphic() const { return graphic_.get(); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // Called after every change of the graphic.
  void SetOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

 private:
  void Replace(std::unique_ptr<TGraphic> graphic);

  std::unique_ptr<TGraphic> graphic_;
  std::function<void()> onChange_;
};

}  // namespace forms
