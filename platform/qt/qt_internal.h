// Shared by the Qt files of the screen: the application object, text and path
// conversion, and the images behind the portable picture and canvas types.
#pragma once

#include <QImage>
#include <QString>
#include <string>

#include "platform/canvas.h"
#include "platform/message_box.h"

namespace platform::qt {

// Makes sure a Qt application object exists: without an open screen, a
// headless one on the "offscreen" platform (fonts need one). Call it on the
// thread that owns the screen.
void EnsureApplication();
// True when the open screen can show dialogs to a person (not "offscreen").
bool ScreenCanShowDialogs();

// Launcher text (GBK) <-> QString.
QString ToQString(const std::string& launcherText);
std::string FromQString(const QString& text);
// Launcher path -> the system's file name.
QString ToQtPath(const std::string& launcherPath);

// The images behind the portable types: ARGB32_Premultiplied.
const QImage& ImageOf(const Picture& picture);
const QImage& ImageOf(const Canvas& canvas);

// A 32-bit BMP without bit masks keeps alpha in its fourth byte, which Qt's
// reader drops; this puts it back when any pixel has one. False when the
// file is not such a BMP (the image is left as it is).
bool RestoreBmpAlpha(const QByteArray& file, QImage& image);
// True for an uncompressed BMP whose pixel data is cut short (Qt's reader
// fills the rest with black).
bool BmpPixelsMissing(const QByteArray& file);

// The target system's filter form "Text (*.x)|*.x||" in Qt's form
// "Text (*.x);;...".
QString ToQtFileFilter(const std::string& filter);

// The dialogs behind the message box handler, exposed for tests.
MessageBoxAnswer ShowQtMessageBox(const MessageBoxRequest& box);
// Installs ShowQtMessageBox unless a handler is already installed.
void InstallScreenMessageBoxes();

}  // namespace platform::qt
