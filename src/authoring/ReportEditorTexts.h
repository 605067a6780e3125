#pragma once

#include <QString>

namespace usws::ReportEditorTexts {

// Messages of the report editors' commands, exactly as the user sees them.
inline QString emptySelection()
{
    return QStringLiteral("selstring=空");
}
inline QString addedToPhraseLibrary()
{
    return QStringLiteral("添加词条到智能词库成功");
}
inline QString addedToSymbols()
{
    return QStringLiteral("添加词条到特殊符号成功");
}
inline QString phraseLibraryNotWritten()
{
    return QStringLiteral("添加词条到智能词库失败：词库文件不能写入");
}
inline QString symbolsNotWritten()
{
    return QStringLiteral("添加词条到特殊符号失败：符号文件不能写入");
}
inline QString defaultFontSaved()
{
    return QStringLiteral("    当前选中的字符已成功保存为默认的字体!重新启动程序生效");
}
inline QString defaultFontCaption()
{
    return QStringLiteral("保存默认的字体格式");
}
inline QString backgroundSaved()
{
    return QStringLiteral("    设置编辑器底色成功!");
}
inline QString backgroundCaption()
{
    return QStringLiteral("设置");
}
// Files next to the program, relative to the station directory.
inline QString phraseLibraryFile()
{
    return QStringLiteral("智能词库/Tellwyn超声词库.txt");
}
inline QString customSymbolFile()
{
    return QStringLiteral("特殊符号/自定义符号.spd");
}

} // namespace usws::ReportEditorTexts
