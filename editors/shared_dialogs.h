#pragma once
// Connects the shared dialogs to the windows that use them: the icon editor
// to the association editor's Change Icon and the quick-access button
// editor's Icon...; the file dialog to the association editor's Browse and
// the File Manager's directory; the Start-menu chooser to the association
// list's program list and the button editor's From Start Menu....
// (The Start-menu entry dialog, the icon editor and the font dialog reach
// the icon editor and the file dialog by themselves.)

#include <string>

struct QuickButtonForm;

// The association editor's Change Icon: the icon editor in its binary mode
// (18 x 16) on the icon as the editor's icon box shows it. True with the
// pixel text of the new icon; false after Abort. The item record buffer is
// as it was afterwards.
bool EditAssociationIcon(std::string& icon_text);
// The button editor's From Start Menu...: the Start-menu chooser on the
// programs; the chosen entry's title, command lines and icon fill the form
// (never its password). False when none was chosen or it cannot be read.
bool TakeStartMenuProgram(QuickButtonForm& form);
// The icon editor on the text of an icon (18 x 18): the new one, or ""
// when it came back unchanged.
std::string EditIconText(const std::string& icon);

// Plugs all of these into their callers' hooks. Called once at start-up,
// after the callers registered their own hooks.
void RegisterSharedDialogs();
