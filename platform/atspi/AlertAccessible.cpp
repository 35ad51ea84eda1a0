#include "AlertAccessible.h"

#include <algorithm>

TAlertAccessible::TAlertAccessible(TAlertParts &Box, std::string Title)
    : Box(Box), Title(std::move(Title)),
      Alert(Box.MakeNode(TAccessibleRole::Alert, nullptr, &AccessibleApplication())) {
  Alert->NameOf = [this] { return this->Title; };
  Alert->ChildrenOf = [this] { return Children(); };
  AccessibleWindowOpened(*Alert);
}

TAlertAccessible::~TAlertAccessible() {
  AccessibleWindowClosed(*Alert);
  Nodes.clear();
}

std::vector<TAccessible *> TAlertAccessible::Children() {
  std::vector<TAccessible *> Shown;
  for (TAlertParts::TPart &Part : Box.Parts()) {
    auto Known = std::find_if(Nodes.begin(), Nodes.end(), [&](const auto &Node) { return Node.first == Part.Id; });
    if (Known == Nodes.end()) {
      auto Node = Box.MakeNode(Part.Button ? TAccessibleRole::PushButton : TAccessibleRole::Label, Part.Id, Alert.get());
      if (Part.Button)
        Node->OnPress = [this, Id = Part.Id] { Box.Press(Id); };
      Known = Nodes.emplace(Nodes.end(), Part.Id, std::move(Node));
    }
    Known->second->NameOf = [Name = std::move(Part.Name)] { return Name; };
    Shown.push_back(Known->second.get());
  }
  return Shown;
}
