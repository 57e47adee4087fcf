#pragma once

class CScreenshot;

// One function per picture set; each shows its windows, writes its PNGs and
// closes them again. A new scene is declared here, defined in a source file
// of its own, and listed in the table of SemaroScreenshots.cpp.
void sceneSliderBlocks(const CScreenshot& shot);
void sceneToolTips(const CScreenshot& shot);
void sceneColorPicker(const CScreenshot& shot);
void sceneStatusIndicator(const CScreenshot& shot);
void sceneDualPreview(const CScreenshot& shot);
void sceneMainWindow(const CScreenshot& shot);
void sceneProcessingWindow(const CScreenshot& shot);
void sceneFinalTouch(const CScreenshot& shot);
void sceneOneClickProgress(const CScreenshot& shot);
void scenePresetsList(const CScreenshot& shot);
