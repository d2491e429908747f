#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Postprocessing settings pane; its controls come with the pane's own work.
class PostprocessingSettingsPane : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Postprocessing"); }
    QString standInSummary() const override { return Localized("This pane will hold what happens to finished downloads: conversion to MP4 or audio, the conversion program and its preset, or your own script."); }
};
