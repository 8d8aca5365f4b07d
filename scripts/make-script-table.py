#!/usr/bin/env python3
"""Builds src/core/text/scripttable.inc: the two aligned simplified/traditional character tables.

The pairs are OpenCC's character tables (STCharacters and TSCharacters, dumped with `opencc_dict`), kept where both
characters are double-byte GBK ideographs, followed by the program's own 203 further pairs. A character's first
position in a table decides its conversion, so the order is built for that:

  1. For every simplified character its main traditional form (OpenCC's first candidate, or the program's chosen
     first form for the 44 characters that have several), one pair each; characters whose first OpenCC candidate is
     the character itself (出, 面, 回) are left out, and a traditional character of the program's own pairs only
     ever converts back to the simplified character listed with it. Where two simplified characters share a
     main form, the one OpenCC's traditional-to-simplified table prefers comes first.
  2. OpenCC's further traditional forms of those characters, and the pairs only its traditional-to-simplified table
     has (for simplified characters that step 1 already covers, so the conversion to traditional never changes).
  3. The characters that are their own usual traditional form although the program's further pairs give them a
     second form for a narrower sense (回 迴, 面 麵, 致 緻, 症 癥, 哄 鬨, 雕 鵰, 漓 灕, 酸 痠): a pair with themselves,
     so 返回 stays 返回 and only 迴 converts back to 回. 只 and 松 keep their further forms (隻, 鬆): both senses are
     common.
  4. The program's 203 further pairs, in their fixed order.

Run: scripts/make-script-table.py [st.txt ts.txt]   (without arguments it calls opencc_dict on /usr/share/opencc)
"""
import os
import subprocess
import sys
import tempfile

TAIL_SIMPLIFIED = (
    "发叹鬓胧产恶珑秾只袅么阖余须为面干准里熏岖泾铮复酸松并颀径致讷鲛啭飔众哄铄蓦采铺缦尽台卤炼飒嗫赞迹颜靥铿哒台历线总岁铁药关铠"
    "盘镖征贻艳禅髅鳕挂雕亵渎裆闲蹑回荡泸郁宁脏莺潇启仆尴茏玑鸠阙鲲症觑辟纤雳诶谏绫缭缈钟埚镂伪妩娆萦籁鹧鸪鸨辘轳钗汇绉魇帏亘鸾谄"
    "俨帼跄觊觎犷铳恒骜嘤咛绯讪漓忾荜韬嫔谕缛娈纰鳖苏馊绡殡哝驸勋辄谑怆颔鳅矶藓赈颌鸹纨龇缟怅窦稣啧谀惬胪叽笃驿绮缇缜飙茕箫觞跷篑"
    "锈恹瘾浏钩殇呓傥暧镏飕鹫饬脔躏艳绛")
TAIL_TRADITIONAL = (
    "髮嘆鬢朧產噁瓏穠隻嬝麼闔餘鬚為麵乾準裡燻嶇涇錚復痠鬆併頎逕緻訥鮫囀颸眾鬨鑠驀採舖縵儘臺滷鍊颯囁讚跡顏靨鏗噠檯歷綫縂嵗鉄葯関鎧"
    "槃鏢徵貽艷禪髏鱈掛鵰褻瀆襠閒躡迴盪瀘鬱寧臟鶯瀟啟僕尷蘢璣鳩闕鯤癥覷闢縴靂誒諫綾繚緲鐘堝鏤偽嫵嬈縈籟鷓鴣鴇轆轤釵匯縐魘幃亙鸞諂"
    "儼幗蹌覬覦獷銃恆驁嚶嚀緋訕灕愾蓽韜嬪諭縟孌紕鱉甦餿綃殯噥駙勛輒謔愴頷鰍磯蘚賑頜鴰紈齜縞悵竇穌嘖諛愜臚嘰篤驛綺緹縝飆煢簫觴蹺簣"
    "銹懨癮瀏鉤殤囈儻曖鎦颼鷲飭臠躪艶絳")
# Simplified characters that stay as they are in traditional text; their further form only converts back.
KEEP_OWN = "回面致症哄雕漓酸"
# The 44 simplified characters with several traditional forms: the first form is the one used for conversion.
FIRST_FORMS = dict(pair.split("/")[0].split(" ") for pair in (
    "鳖 鼈/鱉,并 並/併,产 産/產,冲 衝/沖,荡 蕩/盪,恶 惡/噁,发 發/髮,复 複/復,干 幹/乾,钩 鈎/鉤,关 關/関,汇 彙/匯,"
    "径 徑/逕,尽 盡/儘,里 裏/裡,历 曆/歷,炼 煉/鍊,卤 鹵/滷,么 麽/麼,宁 甯/寧,盘 盤/槃,铺 鋪/舖,启 啓/啟,苏 蘇/甦,"
    "岁 歲/嵗,叹 歎/嘆,铁 鐵/鉄,为 爲/為,伪 僞/偽,纤 纖/縴,闲 閑/閒,线 線/綫,锈 鏽/銹,须 須/鬚,勋 勳/勛,颜 顔/顏,"
    "艳 豔/艷/艶,药 藥/葯,赞 贊/讚,脏 髒/臟,钟 鍾/鐘,众 衆/眾,总 總/縂,台 臺/檯").split(","))


def ideograph(c):
    """A double-byte GBK ideograph of the basic plane (the only characters the tables hold)."""
    if len(c) != 1 or not 0x3400 <= ord(c) < 0xA000:
        return False
    try:
        return len(c.encode("gbk")) == 2
    except UnicodeEncodeError:
        return False


def read_dump(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, values = line.rstrip("\n").partition("\t")
            if key and values:
                entries.append((key, values.split(" ")))
    return entries


def dump(name, folder):
    out = os.path.join(folder, name + ".txt")
    subprocess.run(["opencc_dict", "-i", f"/usr/share/opencc/{name}.ocd2", "-o", out, "-f", "ocd2", "-t", "text"],
                   check=True)
    return out


def build(st, ts):
    assert len(TAIL_SIMPLIFIED) == len(TAIL_TRADITIONAL) == 203
    assert len(FIRST_FORMS) == 44
    ts_first = {t: cands[0] for t, cands in ts}

    # A traditional character the program lists converts back to the simplified character listed with it.
    tail_owner = dict(zip(TAIL_TRADITIONAL, TAIL_SIMPLIFIED))

    def kept(s, t):
        return t != s and ideograph(t) and tail_owner.get(t, s) == s

    primary, secondary = [], []
    covered = set()
    for s, cands in st:
        # A character that OpenCC mostly leaves as it is (出 for 齣) would be converted on every use: skip it.
        if not ideograph(s) or (cands[0] == s and s not in FIRST_FORMS):
            continue
        forms = [t for t in cands if kept(s, t)]
        first = FIRST_FORMS.get(s, forms[0] if forms else None)
        if first is None:
            continue
        primary.append((s, first))
        covered.add(s)
        secondary.extend((s, t) for t in forms if t != first)
    for s, first in FIRST_FORMS.items():
        if s not in covered:
            primary.append((s, first))
            covered.add(s)

    # Shared main forms: the simplified character OpenCC converts the traditional one back to goes first.
    first_index = {}
    for i, (s, t) in enumerate(primary):
        first_index.setdefault(t, i)
    for i, (s, t) in enumerate(primary):
        j = first_index[t]
        if j != i and ts_first.get(t) == s and primary[j][0] != s:
            primary[i], primary[j] = primary[j], primary[i]

    seen = set(primary) | set(secondary)
    for t, cands in ts:
        for s in cands:
            if s in covered and ideograph(s) and kept(s, t) and (s, t) not in seen:
                secondary.append((s, t))
                seen.add((s, t))

    own = [(c, c) for c in KEEP_OWN]
    pairs = primary + secondary + own + list(zip(TAIL_SIMPLIFIED, TAIL_TRADITIONAL))
    return "".join(s for s, _ in pairs), "".join(t for _, t in pairs)


def convert(text, source, target):
    first = {}
    for a, b in zip(source, target):
        first.setdefault(a, b)
    return "".join(first.get(c, c) for c in text)


def check(simplified, traditional):
    for s, t in FIRST_FORMS.items():
        assert convert(s, simplified, traditional) == t, s
    assert convert("发展", simplified, traditional) == "發展"
    assert convert("頭髮", traditional, simplified) == "头发"
    assert convert("返回方面", simplified, traditional) == "返回方面"
    assert convert("迴麵", traditional, simplified) == "回面"
    lost = [s for s in dict.fromkeys(simplified)
            if convert(convert(s, simplified, traditional), traditional, simplified) != s]
    if lost:
        print(f"note: {len(lost)} simplified characters do not come back unchanged: {''.join(lost)}",
              file=sys.stderr)


def write(simplified, traditional, path):
    def literal(name, text):
        rows = [text[i:i + 60] for i in range(0, len(text), 60)]
        body = "\n".join(f'    u"{row}"' for row in rows)
        return f"constexpr char16_t {name}[] =\n{body};\n"

    with open(path, "w", encoding="utf-8") as f:
        f.write("// Generated by scripts/make-script-table.py from OpenCC's character tables; do not edit.\n")
        f.write(f"// {len(simplified)} pairs.\n")
        f.write(literal("kSimplifiedTable", simplified))
        f.write(literal("kTraditionalTable", traditional))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory() as tmp:
        if len(sys.argv) == 3:
            st_path, ts_path = sys.argv[1], sys.argv[2]
        else:
            st_path, ts_path = dump("STCharacters", tmp), dump("TSCharacters", tmp)
        simplified, traditional = build(read_dump(st_path), read_dump(ts_path))
    check(simplified, traditional)
    write(simplified, traditional, os.path.join(root, "src", "core", "text", "scripttable.inc"))
    print(f"{len(simplified)} pairs written")


if __name__ == "__main__":
    main()
