// What the standard dialog controls ask of the backend (see Backend.h).
#pragma once

#include <memory>
#include <vector>

#include "forms/components/StdCtrlPeers.h"

namespace forms {

class TLabel;
class TBevel;
class TButton;
class TGroupBox;
class TRadioButton;
class TComboBox;
class TLabeledEdit;

namespace backend {

std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel& label, IControlPeer& parent);
std::unique_ptr<IBevelPeer> CreateBevelPeer(TBevel& bevel, IControlPeer& parent);
std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton& button, IControlPeer& parent);
std::unique_ptr<IGroupBoxPeer> CreateGroupBoxPeer(TGroupBox& groupBox, IControlPeer& parent);
std::unique_ptr<IRadioButtonPeer> CreateRadioButtonPeer(TRadioButton& radioButton,
                                                        IControlPeer& parent);
std::unique_ptr<IComboBoxPeer> CreateComboBoxPeer(TComboBox& comboBox, IControlPeer& parent);
std::unique_ptr<ILabeledEditPeer> CreateLabeledEditPeer(TLabeledEdit& edit, IControlPeer& parent);

// The Tab key moves the focus along `peers` in this order (peers of one window).
void SetTabOrder(const std::vector<IControlPeer*>& peers);

}  // namespace backend
}  // namespace forms
