#pragma once
// UCloudJobsPanel: the panel that lists the cloud render jobs.

#include "engine/widgets/Widget.h"

class UListView;

class UCloudJobsPanel : public UUserWidget {
  KELVO_CLASS(UCloudJobsPanel, UUserWidget)

 public:
  static void RegisterFunctions(UClass& Class);
  // The entry the list shows for the item now; null when it shows none.
  UUserWidget* GetListWidgetItem(UObject* ListItemToGet) const;

  UListView* CloudJobs = nullptr;

 protected:
  void BindWidgets() override;
};
