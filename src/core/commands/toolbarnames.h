// The buttons and drop-down items of the window's two toolbars. A command runs from them through on(); the
// check names any of the reading toolbar's that no command runs.
#pragma once

#include "core/commands/commandname.h"

// The reading toolbar's buttons (its catalogue's keys).
namespace core::cmd::tbrWeb {
// The part of the string before the dot repeats the namespace. That keeps equal short names apart:
// Edit is "tbrWeb.Edit" here and "Toolbar1.Edit" on the main toolbar. Qualify the names where they
// are used, because using-directives for both namespaces would make Edit and Stop ambiguous.
inline constexpr CommandName Back{"tbrWeb.Back"};
inline constexpr CommandName Forward{"tbrWeb.Forward"};
inline constexpr CommandName Stop{"tbrWeb.Stop"};
inline constexpr CommandName Refresh{"tbrWeb.Refresh"};
inline constexpr CommandName Goto{"tbrWeb.Goto"};
inline constexpr CommandName Up{"tbrWeb.Up"};
inline constexpr CommandName Down{"tbrWeb.Down"};
// The drop-down item has the words the other way round, ReNewContent, so the button's name cannot
// be turned into the item's by adding "menu.".
inline constexpr CommandName ContentReNew{"tbrWeb.ContentReNew"};
inline constexpr CommandName AddContent{"tbrWeb.AddContent"};
inline constexpr CommandName Edit{"tbrWeb.Edit"};
inline constexpr CommandName ContentProp{"tbrWeb.ContentProp"};
inline constexpr CommandName Find{"tbrWeb.Find"};
inline constexpr CommandName ListHtm{"tbrWeb.ListHtm"};
inline constexpr CommandName Bookmarks{"tbrWeb.Bookmarks"};
// One letter away from Bookmarks above, and both compile in either place. The drop-down has
// neither name, only BookmarkAdd and BookmarkEnter.
inline constexpr CommandName Bookmark{"tbrWeb.Bookmark"};
inline constexpr CommandName ContentSet{"tbrWeb.ContentSet"};
inline constexpr CommandName AllScreen{"tbrWeb.AllScreen"};
inline constexpr CommandName IEOpen{"tbrWeb.IEOpen"};
inline constexpr CommandName AllText{"tbrWeb.AllText"};
inline constexpr CommandName BookmarkEnter{"tbrWeb.BookmarkEnter"};
inline constexpr CommandName Equal{"tbrWeb.Equal"};
inline constexpr CommandName VolumeSet{"tbrWeb.VolumeSet"};
inline constexpr CommandName TotalView{"tbrWeb.TotalView"};
inline constexpr CommandName LastSearch{"tbrWeb.LastSearch"};
// This identifier exists again in tbrWebMenu, as do several others here. The button and the item
// are still two names, "tbrWeb.ReNewLackPic" and "tbrWeb.menu.ReNewLackPic", and each has to be
// given where it is meant.
inline constexpr CommandName ReNewLackPic{"tbrWeb.ReNewLackPic"};
inline constexpr CommandName ReNewPic{"tbrWeb.ReNewPic"};
inline constexpr CommandName BatchContent{"tbrWeb.BatchContent"};
inline constexpr CommandName ReNewEmpty{"tbrWeb.ReNewEmpty"};
inline constexpr CommandName ReNewOtherInfo{"tbrWeb.ReNewOtherInfo"};
inline constexpr CommandName ReNewVolume{"tbrWeb.ReNewVolume"};
inline constexpr CommandName InsertContent{"tbrWeb.InsertContent"};
} // namespace core::cmd::tbrWeb

// Its drop-down items.
namespace core::cmd::tbrWebMenu {
// An identifier cannot hold a dot, so the namespace tbrWebMenu stands for the prefix
// "tbrWeb.menu.", with a small m in the string. A new item needs that whole prefix; without
// "menu." it could equal a button's name.
inline constexpr CommandName ReNewContent{"tbrWeb.menu.ReNewContent"};
inline constexpr CommandName ReNewEmpty{"tbrWeb.menu.ReNewEmpty"};
inline constexpr CommandName ReNewLackPic{"tbrWeb.menu.ReNewLackPic"};
inline constexpr CommandName ReNewPic{"tbrWeb.menu.ReNewPic"};
inline constexpr CommandName ReNewVolume{"tbrWeb.menu.ReNewVolume"};
inline constexpr CommandName ReNewOtherInfo{"tbrWeb.menu.ReNewOtherInfo"};
inline constexpr CommandName Equal{"tbrWeb.menu.Equal"};
inline constexpr CommandName NewContent{"tbrWeb.menu.NewContent"};
inline constexpr CommandName InsertContent{"tbrWeb.menu.InsertContent"};
inline constexpr CommandName BatchContent{"tbrWeb.menu.BatchContent"};
inline constexpr CommandName GetLocalFile{"tbrWeb.menu.GetLocalFile"};
inline constexpr CommandName ListPage{"tbrWeb.menu.ListPage"};
inline constexpr CommandName VolumeSet{"tbrWeb.menu.VolumeSet"};
inline constexpr CommandName VolumeGen{"tbrWeb.menu.VolumeGen"};
inline constexpr CommandName AllText{"tbrWeb.menu.AllText"};
inline constexpr CommandName BookmarkAdd{"tbrWeb.menu.BookmarkAdd"};
inline constexpr CommandName BookmarkEnter{"tbrWeb.menu.BookmarkEnter"};
} // namespace core::cmd::tbrWebMenu

// The main toolbar's buttons.
namespace core::cmd::Toolbar1 {
// New and Delete are legal identifiers only because of their capitals: new and delete are C++
// keywords.
inline constexpr CommandName New{"Toolbar1.New"};
inline constexpr CommandName Edit{"Toolbar1.Edit"};
inline constexpr CommandName Delete{"Toolbar1.Delete"};
inline constexpr CommandName Book{"Toolbar1.Book"};
inline constexpr CommandName AllReNew{"Toolbar1.AllReNew"};
inline constexpr CommandName Stop{"Toolbar1.Stop"};
inline constexpr CommandName BookCase{"Toolbar1.BookCase"};
// Toolbar1Menu has a Prop as well; that one reads "Toolbar1.menu.Prop".
inline constexpr CommandName Prop{"Toolbar1.Prop"};
inline constexpr CommandName Exit{"Toolbar1.Exit"};
} // namespace core::cmd::Toolbar1

// Its drop-down items.
namespace core::cmd::Toolbar1Menu {
// Built like the reading toolbar's items: the namespace Toolbar1Menu goes with the prefix
// "Toolbar1.menu.".
inline constexpr CommandName ChmStyle{"Toolbar1.menu.ChmStyle"};
inline constexpr CommandName TxtStyle{"Toolbar1.menu.TxtStyle"};
inline constexpr CommandName Prop{"Toolbar1.menu.Prop"};
inline constexpr CommandName ContentSet{"Toolbar1.menu.ContentSet"};
inline constexpr CommandName Site{"Toolbar1.menu.Site"};
inline constexpr CommandName SiteSignSet{"Toolbar1.menu.SiteSignSet"};
} // namespace core::cmd::Toolbar1Menu
