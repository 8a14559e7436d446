/*
 * Binds the colour wheel and sets it to InitialColor on rebuild, so the colour must be assigned
 * before that.
 */
#include "lookdev_ui/panels/ColorChooser.h"

#include "engine/widgets/JoyColorWheel.h"

KELVO_IMPLEMENT_CLASS(UColorChooser, "ColorChooser", "/Script/KELVO")

void UColorChooser::BindWidgets() {
  Super::BindWidgets();
  BindWidget(JoyColorWheel, "JoyColorWheel");
}

void UColorChooser::RebuildWidget() {
  if (JoyColorWheel) JoyColorWheel->SetColor(InitialColor, true);
  Super::RebuildWidget();
}
