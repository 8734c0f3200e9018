// Context menus on Qt: a QMenu built from the menu's items each time it opens.
#include <QAction>
#include <QMenu>
#include <map>

#include "forms/components/Backend.h"
#include "forms/components/Menus.h"
#include "forms/qt/QtBackend.h"

namespace forms {
namespace {

void AddItems(QMenu& menu, const std::vector<TMenuItem*>& items,
              std::map<QAction*, TMenuItem*>& actions) {
  for (TMenuItem* item : items) {
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      menu.addSeparator();
      continue;
    }
    if (!item->Items().empty()) {
      QMenu* sub = menu.addMenu(qt::ToQString(item->Caption()));
      sub->setEnabled(item->Enabled());
      AddItems(*sub, item->Items(), actions);
      continue;
    }
    QAction* action = menu.addAction(qt::ToQString(item->Caption()));
    action->setEnabled(item->Enabled());
    actions[action] = item;
  }
}

}  // namespace

TMenuItem* backend::TrackPopupMenu(TPopupMenu& menu, TPoint at) {
  QMenu native;
  std::map<QAction*, TMenuItem*> actions;
  AddItems(native, menu.Items(), actions);
  // The menu shows the normal pointer even over a cover that hides it.
  native.setCursor(Qt::ArrowCursor);
  QAction* chosen = native.exec(QPoint(at.x, at.y));
  const auto found = actions.find(chosen);
  return found == actions.end() ? nullptr : found->second;
}

}  // namespace forms
