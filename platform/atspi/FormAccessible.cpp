/*
 * Builds a form's accessible tree on demand. Open makes the frame alone, and a control gets its
 * node when the frame's children are first listed. Later listings find that same node, so its
 * address stands for the control until Close drops the tree.
 */
#include "FormAccessible.h"

#include "platform/TControl.h"
#include "platform/TFormWindow.h"

void TFormAccessible::Open(std::function<std::string()> Caption) {
  if (Frame)
    return;
  Frame = Nodes.MakeNode(TAccessibleRole::Frame, nullptr, &AccessibleApplication());
  Frame->NameOf = std::move(Caption);
  Frame->ChildrenOf = [this] {
    std::vector<TAccessible *> Children;
    for (TControl *Control : Form.Controls())
      Children.push_back(&NodeOf(*Control));
    return Children;
  };
  AccessibleWindowOpened(*Frame);
}

void TFormAccessible::Close() {
  if (!Frame)
    return;
  // Comes first, while the frame and its nodes still exist: the bridge walks the children to
  // detach their ATK objects.
  AccessibleWindowClosed(*Frame);
  Controls.clear();
  Frame.reset();
}

void TFormAccessible::NameChanged(const TControl &Control) {
  for (const auto &[Known, Node] : Controls)
    if (Known == &Control)
      AccessibleNameChanged(*Node);
}

TAccessible &TFormAccessible::NodeOf(TControl &Control) {
  for (const auto &[Known, Node] : Controls)
    if (Known == &Control)
      return *Node;
  std::unique_ptr<TLinuxAccessible> Node = VisitControl(
      Control,
      [this](TButton &Button) {
        auto Made = Nodes.MakeNode(TAccessibleRole::PushButton, &Button, Frame.get());
        Made->NameOf = [&Button] { return Button.Caption(); };
        Made->DescriptionOf = [&Button] { return Button.Hint; };
        Made->OnPress = [this, &Button] { Nodes.Press(Button); };
        return Made;
      },
      [this](TImage &Image) {
        auto Made = Nodes.MakeNode(TAccessibleRole::Image, &Image, Frame.get());
        Made->NameOf = [&Image] { return Image.Hint; };
        return Made;
      });
  // The node lives on the heap, so the returned reference survives the vector's growth.
  Controls.emplace_back(&Control, std::move(Node));
  return *Controls.back().second;
}
