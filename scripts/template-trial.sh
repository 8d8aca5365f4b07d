# 辅助 › 自定义显示样式模板, driven with the keys as a user drives it, on a program installed where its user may not
# write: 普通样式 chosen in the tree, a line added to its source, 保存 from the tree's menu, then the 浏览 tab. Both
# must succeed, the user's copy and the preview must land in the data folder's model/, and the installation's model
# folder must stay as it was, byte for byte. Sourced by scripts/install-trial.sh and scripts/package-test.sh, which
# give it (and use its wait_window):
#   xdo <args>            xdotool on the program's display, as the user
#   pass <words>, fail <words>
#   TEMPLATE_DATA         the user's data folder, as this script reads it
#   TEMPLATE_MODEL        the installation's model folder, as this script reads it
# template_trial <main window id>

# The id of the first shown window whose title matches, waiting up to $2 seconds; "" when none came.
wait_window() {
  local id=""
  for _ in $(seq 1 "$2"); do
    id="$(xdo search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
    [ -n "$id" ] && break
    sleep 1
  done
  echo "$id"
}

template_trial() {
  local main="$1" before after editor box own="$TEMPLATE_DATA/model/vbArticle1.htm" preview="$TEMPLATE_DATA/model/temp.htm"
  before="$(cd "$TEMPLATE_MODEL" && find . -type f -exec sha256sum {} + | sort)"
  # 辅助 › 自定义显示样式模板: the sixth entry of the menu (我的书柜, 参数设置, 阅读样式, the two site entries, then it).
  xdo windowfocus --sync "$main"
  sleep 0.5
  xdo key alt+i
  sleep 1
  xdo key --delay 100 Down Down Down Down Down Return
  editor="$(wait_window '^自定义显示样式编辑$' 20)"
  if [ -z "$editor" ]; then fail "自定义显示样式模板: the editor did not open"; return; fi
  # 普通样式 below 系统, its source (Tab, Tab: the tab bar, then the source), a line at its end; back to the tree
  # and 保存 from its menu; the words that say it, closed with Enter.
  xdo windowfocus --sync "$editor"
  xdo key Down
  sleep 1
  xdo key --delay 200 Tab Tab ctrl+End
  xdo type --delay 20 '<!--installed-trial-->'
  xdo key --delay 200 shift+Tab shift+Tab Menu
  sleep 1
  xdo key s
  box="$(wait_window '^Pelvora$' 20)"
  [ -n "$box" ] && xdo windowfocus --sync "$box" key Return
  sleep 1
  # 浏览: the tab bar, then the next tab.
  xdo windowfocus --sync "$editor"
  xdo key --delay 200 Tab Right
  sleep 2
  xdo windowfocus --sync "$editor" key Escape || true
  after="$(cd "$TEMPLATE_MODEL" && find . -type f -exec sha256sum {} + | sort)"
  if [ -f "$own" ] && tail -n 1 "$own" | grep -qF '<!--installed-trial-->'; then
    pass "自定义显示样式模板 › 保存 as a user who may not write the installation: the user's copy is in the data folder"
  else
    fail "自定义显示样式模板 › 保存: no user's copy with the edit in $own"
  fi
  if [ -f "$preview" ] && grep -qF '<!--installed-trial-->' "$preview"; then
    pass "自定义显示样式模板 › 浏览: the preview is in the data folder"
  else
    fail "自定义显示样式模板 › 浏览: no preview in $preview"
  fi
  if [ "$before" = "$after" ]; then
    pass "自定义显示样式模板: the installation's templates are as installed"
  else
    fail "自定义显示样式模板 changed the installation: $(diff <(echo "$before") <(echo "$after") | head -n 5)"
  fi
}
