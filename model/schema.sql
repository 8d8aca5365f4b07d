-- The empty library: the four tables every part of the program shares. pim.dat is built from this file and copied
-- to pim.mdb in the data folder when that is missing. Texts the program compares in SQL are COLLATE NOCASE; ids
-- are AUTOINCREMENT so a deleted chapter's id (and its file and picture names) is never handed out again.
-- Dates are 'YYYY-MM-DD', times 'HH:MM:SS', flags '0'/'1'.

-- One row per followed novel.
CREATE TABLE book_novel (
    NovelID      TEXT COLLATE NOCASE PRIMARY KEY, -- six digits, "000001" upward
    NovelName    TEXT COLLATE NOCASE,
    Author       TEXT COLLATE NOCASE,
    bIsEnd       TEXT,                            -- '1' finished, '0' running
    ListUrl      TEXT COLLATE NOCASE,
    ListStart    TEXT,
    ListEnd      TEXT,
    ContentStart TEXT,
    ContentEnd   TEXT,
    NeedDelStr   varchar(250),
    LB           varchar(2) COLLATE NOCASE,       -- category code, NULL when none
    Displayorder int,
    VolumeStart  varchar(250),
    VolumeEnd    varchar(250),
    NeedDelUrl   text,
    Brief        text,
    BookImg      varchar(250)
);

-- One row per chapter; the text lives in chm/<NovelID>/<id>.htm.
CREATE TABLE book_novelcontent (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    NovelID      TEXT COLLATE NOCASE,
    Title        TEXT COLLATE NOCASE,
    ComeFrom     TEXT COLLATE NOCASE,
    DownDate     TEXT,
    DownTime     TEXT,
    bIsRead      TEXT,
    displayorder int,
    Volume       varchar(250) COLLATE NOCASE,
    WordNums     int                              -- NULL waiting, 0 failed, else the stored length
);
CREATE INDEX book_novelcontent_novel ON book_novelcontent (NovelID, displayorder);
-- The unread chapters alone: a novel's unread count without reading its rows.
CREATE INDEX book_novelcontent_unread ON book_novelcontent (NovelID, bIsRead) WHERE bIsRead IS NOT '1';
-- The chapters still waiting for their text: an update finds them without reading a long novel's every row.
CREATE INDEX book_novelcontent_waiting ON book_novelcontent (NovelID, displayorder) WHERE WordNums=0 OR WordNums IS NULL;

-- One row per category, listed by code.
CREATE TABLE dic_noveltype (
    DM TEXT COLLATE NOCASE PRIMARY KEY,           -- two characters
    MC TEXT COLLATE NOCASE
);

-- One row per bookcase book; a novel's entry is keyed by the path of its contents page.
CREATE TABLE pri_mynovel (
    id   INTEGER PRIMARY KEY AUTOINCREMENT,
    MC   TEXT COLLATE NOCASE,
    LB   varchar(2) COLLATE NOCASE,
    ZZ   TEXT COLLATE NOCASE,
    WJLJ TEXT COLLATE NOCASE,
    SM   TEXT
);
CREATE INDEX pri_mynovel_path ON pri_mynovel (WJLJ);
