#pragma once

#include <QString>

namespace usws {

class FrameStore;

namespace vt133 {

using VtWindow = FrameStore *;

// The calls of the VT-133 HD board library that the workstation makes.
class VtRgbApi
{
public:
    virtual ~VtRgbApi() = default;

    virtual int VT_InitBoard(VtWindow window, int boardType) = 0;
    virtual int VT_OpenPreview(int channel) = 0;
    virtual int VT_ScaleToWindow(int scale) = 0;
    virtual int VT_Freeze() = 0;
    virtual int VT_UnFreeze() = 0;
    virtual int VT_SetFullScreenDisplay() = 0;
    virtual int VT_SaveFileToBMP(const QString &path) = 0;
    virtual int VT_ClosePreview() = 0;
    virtual int VT_ExitBoard() = 0;
};

} // namespace vt133
} // namespace usws
