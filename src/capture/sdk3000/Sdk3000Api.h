/*
 * Declares the SDK3000 card library calls as an abstract interface, so the backend can be given
 * either a real library wrapper or SimSdk3000. The window passed to the card is the frame store
 * that receives its picture. Each call reports success as a bool, and some calls also return
 * values through pointer arguments.
 */
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace usws {

// Declared ahead so that VcaWindow can be a plain pointer without including the frame store
// header.
class FrameStore;

namespace sdk3000 {

using VcaWindow = FrameStore *;

// The overlay font block of the card.
struct VcaFont
{
    int height = 12;
    int width = 10;
    int weight = 400;
    int spacing = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // The colours and face are passed as text, as they are stored in the overlay settings.
    QString backgroundColor;
    QString textColor;
    QString faceName;
};

// The calls of the SDK3000 card library that the workstation makes.
class Sdk3000Api
{
public:
    virtual ~Sdk3000Api() = default;

    virtual bool VCAEnumAudioCaptureDev(int card, QStringList *names, int *count) = 0;
    virtual bool VCAInitSdk() = 0;
    // size is passed by pointer; SimSdk3000 only reads it to size the picture.
    virtual bool VCAConnectDevice(int card, bool preview, VcaWindow window, QSize *size, int input, int frameRate,
                                  int mode) = 0;
    virtual bool VCASetVideoStandard(int card, int standard) = 0;
    virtual bool VCASetTextOSD(int card, bool show, const QString &text, int x, int y, bool transparent,
                               const VcaFont &font, VcaWindow window) = 0;
    virtual bool VCASetDateTimeOSD(int card, bool show, int x, int y, bool transparent, const VcaFont &font,
                                   VcaWindow window) = 0;
    virtual bool VCAIsFullSrcMode(int card, int *mode) = 0;
    virtual bool VCASetFullScreen(int card, int on) = 0;
    virtual bool VCACapturePicture(int card, const QString &path, int format, int a, int quality, int b, int c) = 0;
    virtual bool VCADisConnectDevice(int card) = 0;
    virtual bool VCAUnInitSdk() = 0;
};

} // namespace sdk3000
} // namespace usws
