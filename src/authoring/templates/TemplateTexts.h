/*
 * Every user-visible string of the template tree, the send window and the template editor, each
 * returned by its own inline function built from a QStringLiteral, so callers get the text without
 * any shared table or lookup. The editor and the organ link dialog hand these to UserPrompt as
 * pairs, caption first and message second. Because the functions are used by name, changing a
 * string here changes it at every place it appears.
 */
#pragma once

#include <QString>

// The template tree's and template editor's texts, exactly as the user sees
// them.
namespace usws::TemplateTexts {

// Captions of the tree page.
inline QString pageCaption()
{
    return QStringLiteral("模板术语");
}
inline QString commonTab()
{
    return QStringLiteral("通用");
}
inline QString reload()
{
    return QStringLiteral("R");
}
inline QString append()
{
    return QStringLiteral("追加");
}
inline QString onlyConclusion()
{
    return QStringLiteral("仅使用诊断结论");
}
inline QString showWindow()
{
    return QStringLiteral("显示窗口");
}
inline QString normalParts()
{
    return QStringLiteral("正常部位");
}
inline QString ok()
{
    return QStringLiteral("确定");
}
inline QString cancel()
{
    return QStringLiteral("取消");
}

// The send window.
inline QString sendWindowTitle()
{
    return QStringLiteral("发送模板");
}
inline QString findingsLabel()
{
    return QStringLiteral("超声表现:");
}
inline QString conclusionLabel()
{
    return QStringLiteral("超声提示:");
}
inline QString writeToReport()
{
    // The ampersand makes W the button's keyboard mnemonic (Alt+W); Qt does not draw it.
    return QStringLiteral("写入报告&W");
}
inline QString back()
{
    return QStringLiteral("返回");
}
inline QString onTop()
{
    return QStringLiteral("窗口置顶");
}
// Width fills %1 and height fills %2, so 800 and 600 give "模板_写入报告   w:800h:600", with the three
// spaces kept.
inline QString sendWindowCaption(int width, int height)
{
    return QStringLiteral("模板_写入报告   w:%1h:%2").arg(width).arg(height);
}

// The template editor.
inline QString editorTitle()
{
    return QStringLiteral("模板编辑");
}
inline QString editTemplatesMenuItem()
{
    return QStringLiteral("编辑模板");
}
inline QString editTemplatesToolItem()
{
    return QStringLiteral("编辑词库");
}
inline QString noEditRight()
{
    return QStringLiteral("没有修改模板的权限");
}
inline QString rightsCaption()
{
    return QStringLiteral("权限管理");
}

// From here on most messages come in pairs, a text and its caption; the editor passes the caption
// first, as in warn(nameNotEnteredCaption(), nameNotEntered()).
inline QString nameNotEntered()
{
    return QStringLiteral("请按确认返回输入结点名称!");
}
inline QString nameNotEnteredCaption()
{
    return QStringLiteral("注意:  结点名称未输入！");
}
inline QString nameInvalid()
{
    return QStringLiteral("请按确认重新输入结点名称!");
}
inline QString nameInvalidCaption()
{
    return QStringLiteral("注意:  结点名称输入不正确！");
}
inline QString addFailed()
{
    return QStringLiteral("增加结点失败，请重新增加结点!");
}
inline QString addFailedCaption()
{
    return QStringLiteral("注意:  增加结点失败！");
}
inline QString noNodeSelected()
{
    return QStringLiteral("模板没有选中,请选中一个模板结点!!");
}
inline QString noNodeSelectedCaption()
{
    return QStringLiteral("提示:");
}
inline QString emptyName()
{
    return QStringLiteral("结点名称为空,请输入结点名称!");
}
inline QString emptyNameCaption()
{
    return QStringLiteral("结点名称");
}
inline QString hasChildren()
{
    return QStringLiteral("当前结点下还有子结点，请先删除子结点？");
}
inline QString deleteCaption()
{
    return QStringLiteral("提示: 删除当前模板");
}
inline QString reallyDelete()
{
    return QStringLiteral("真的要删除吗？");
}
// Shown both when the link dialog's part box has no current text and when the editor's link
// command finds no tree item selected.
inline QString noPartSelected()
{
    return QStringLiteral("没有选择任何检查部位");
}
inline QString autoFixDone()
{
    return QStringLiteral("模板维护成功");
}
inline QString linked()
{
    return QStringLiteral("关联成功");
}
inline QString unlinked()
{
    return QStringLiteral("取消关联成功");
}
inline QString lineBreaksRemoved()
{
    return QStringLiteral("清除所有模板中的换行成功!");
}
// Questions before the mass operations, and failures the design left silent.
inline QString confirmRemoveLineBreaks()
{
    return QStringLiteral("将清除所有模板中文字的换行符，此操作不能撤销。确定继续吗？");
}
inline QString confirmAutoFix()
{
    // The two adjacent literals form one string at compile time.
    return QStringLiteral("模板自动维护将把无法显示的模板移到顶层、去除模板名称两端的空格，"
                          "并清除指向不存在模板的部位关联。确定继续吗？");
}
inline QString changeFailed()
{
    return QStringLiteral("修改模板失败!");
}
inline QString deleteFailed()
{
    return QStringLiteral("删除模板失败!");
}
inline QString operationFailed()
{
    return QStringLiteral("操作失败!");
}
// Shown by the editor whenever its database callback is unset or returns null.
inline QString notConnected()
{
    return QStringLiteral("数据未连接,请检查数据连接!");
}

} // namespace usws::TemplateTexts
