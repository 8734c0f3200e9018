// TGroupBox: a captioned frame that holds controls (radio buttons form one group in it).
#pragma once

#include <memory>
#include <string>

#include "forms/components/StdCtrlPeers.h"
#include "forms/components/WinControl.h"

namespace forms {

class TGroupBox : public TWinControl {
 public:
  TGroupBox();
  ~TGroupBox() override;

  // "&" marks an access key: Alt+key focuses the first control inside that takes input.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  bool HandleAccelerator(Word key) override;
  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;
  IControlPeer* ContainerPeer() const override { return peer_.get(); }
  void CreatePeer() override;

 private:
  std::string caption_;
  std::unique_ptr<IGroupBoxPeer> peer_;
};

}  // namespace forms
