/*
 * Finds the row widget that the bound list view currently shows for an item, and exposes that
 * lookup to content by name. A null list or item gives null.
 */
#include "lookdev_ui/panels/CloudJobsPanel.h"

#include "engine/widgets/ListViews.h"

KELVO_IMPLEMENT_CLASS(UCloudJobsPanel, "CloudJobsPanel", "/Script/KELVO")

void UCloudJobsPanel::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("GetListWidgetItem", &UCloudJobsPanel::GetListWidgetItem);
}

void UCloudJobsPanel::BindWidgets() {
  Super::BindWidgets();
  BindWidget(CloudJobs, "CloudJobs");
}

UUserWidget* UCloudJobsPanel::GetListWidgetItem(UObject* ListItemToGet) const {
  if (!CloudJobs || !ListItemToGet) return nullptr;
  return CloudJobs->GetEntryWidgetFromItem(ListItemToGet);
}
