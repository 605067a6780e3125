#pragma once

#include <QString>

namespace usws {

class FrameStore;

namespace vt220 {

// The window the board draws into; in this program the video panel's frame store.
using VtWindow = FrameStore *;

// The calls of the VT-220/230/330 board library that the workstation makes.
// A real library would be reached through an implementation of this interface;
// SimVtImage models one board.
class VtImageApi
{
public:
    virtual ~VtImageApi() = default;

    virtual int VT_InitBoard(VtWindow window, const int *boardType) = 0;
    virtual int VT_SetVideoRevolution(int width, int height) = 0;
    virtual int VT_SetVideoSource(int input) = 0;
    virtual int VT_SetVideoStandard(int standard) = 0;
    virtual int VT_SetBrightness(int value) = 0;
    virtual int VT_SetContrast(int value) = 0;
    virtual int VT_SetHue(int value) = 0;
    virtual int VT_SetSaturation(int value) = 0;
    virtual int VT_SetVtSharpness(int value) = 0;
    virtual int VT_ScaleToWindow(const bool *scale) = 0;
    virtual int VT_SetProgressive(bool progressive) = 0;
    virtual int VT_Freeze() = 0;
    virtual int VT_UnFreeze() = 0;
    virtual int VT_SetFullScreenDisplay() = 0;
    virtual int VT_SaveFileToBMP(const QString &path) = 0;
    virtual int VT_ExitBoard() = 0;
};

} // namespace vt220
} // namespace usws
