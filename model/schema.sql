-- Placeholder: the storage area writes the full schema.
CREATE TABLE IF NOT EXISTS dic_noveltype (DM TEXT COLLATE NOCASE PRIMARY KEY, MC TEXT COLLATE NOCASE);
