# Emoji, symbols, kaomoji and the symbol panel. The two emoji data files go
# to assets/emoji (read at start-up); the built-in tables, the symbol names
# and the panel's catalog and keywords go to the dictionary data folder.
# Python writes these text tables; check-emoji reads every one of them with
# the engine's own readers.

EMOJI_TEST := /usr/share/unicode/emoji/emoji-test.txt
EMOJI_UNICODE_DATA := /usr/share/unicode/UnicodeData.txt
EMOJI_CLDR := /usr/share/unicode/cldr/common
EMOJI_CLDR_FILES := $(foreach l,zh en,$(EMOJI_CLDR)/annotations/$(l).xml $(EMOJI_CLDR)/annotationsDerived/$(l).xml)
EMOJI_RIME_WORDS := /usr/share/rime-data/opencc/emoji_word.txt
EMOJI_AUTHORED := $(HERE)/authored/emoji
EMOJI_COMMON := $(SCRIPTS)/emoji_common.py
EMOJI_WORK := $(WORK)/emoji
EMOJI_BUILTINS := builtin-emoji.tsv builtin-symbols.tsv builtin-kaomoji.tsv
EMOJI_PANEL := $(GEN)/dicts/panel-catalog.tsv $(GEN)/dicts/panel-keywords.tsv

EMOJI_OUT := $(ASSETS)/emoji/emoji-zh.tsv $(ASSETS)/emoji/emoji-en.tsv \
  $(addprefix $(GEN)/dicts/,$(EMOJI_BUILTINS) symbol-pinyin.tsv) $(EMOJI_PANEL)

ALL += $(EMOJI_OUT)
CHECKS += $(WORK)/checks/emoji.stamp

.PHONY: emoji
emoji: $(EMOJI_OUT) $(WORK)/checks/emoji.stamp

$(EMOJI_WORK):
	mkdir -p $@

# rime's word list mixes traditional and simplified names; both are kept.
$(EMOJI_WORK)/emoji_word-t2s.txt: $(EMOJI_RIME_WORDS) | $(EMOJI_WORK)
	opencc -c t2s -i $< -o $@.tmp && mv $@.tmp $@

$(ASSETS)/emoji/emoji-zh.tsv: $(SCRIPTS)/emoji_datafiles.py $(EMOJI_COMMON) $(EMOJI_TEST) $(EMOJI_CLDR_FILES) \
    $(EMOJI_RIME_WORDS) $(EMOJI_WORK)/emoji_word-t2s.txt | $(ASSETS)/emoji
	$(PY) $(SCRIPTS)/emoji_datafiles.py zh $(EMOJI_TEST) $(EMOJI_CLDR) $@ $(EMOJI_RIME_WORDS) \
	  $(EMOJI_WORK)/emoji_word-t2s.txt

$(ASSETS)/emoji/emoji-en.tsv: $(SCRIPTS)/emoji_datafiles.py $(EMOJI_COMMON) $(EMOJI_TEST) $(EMOJI_CLDR_FILES) \
    | $(ASSETS)/emoji
	$(PY) $(SCRIPTS)/emoji_datafiles.py en $(EMOJI_TEST) $(EMOJI_CLDR) $@

$(GEN)/dicts/builtin-emoji.tsv: $(EMOJI_AUTHORED)/builtin-emoji.tsv $(SCRIPTS)/emoji_builtin.py $(EMOJI_COMMON) \
    $(EMOJI_TEST) | $(GEN)/dicts
	$(PY) $(SCRIPTS)/emoji_builtin.py emoji $< $@ $(EMOJI_TEST)

$(GEN)/dicts/builtin-symbols.tsv: $(EMOJI_AUTHORED)/builtin-symbols.tsv $(SCRIPTS)/emoji_builtin.py $(EMOJI_COMMON) \
    | $(GEN)/dicts
	$(PY) $(SCRIPTS)/emoji_builtin.py symbols $< $@

$(GEN)/dicts/builtin-kaomoji.tsv: $(EMOJI_AUTHORED)/builtin-kaomoji.tsv $(SCRIPTS)/emoji_builtin.py $(EMOJI_COMMON) \
    | $(GEN)/dicts
	$(PY) $(SCRIPTS)/emoji_builtin.py kaomoji $< $@

$(GEN)/dicts/symbol-pinyin.tsv: $(EMOJI_AUTHORED)/symbol-pinyin.tsv $(SCRIPTS)/emoji_builtin.py $(EMOJI_COMMON) \
    | $(GEN)/dicts
	$(PY) $(SCRIPTS)/emoji_builtin.py pinyin $< $@

$(EMOJI_PANEL) &: $(SCRIPTS)/emoji_panel.py $(EMOJI_COMMON) $(EMOJI_AUTHORED)/panel-symbols.txt \
    $(addprefix $(EMOJI_AUTHORED)/,$(EMOJI_BUILTINS)) $(EMOJI_UNICODE_DATA) $(EMOJI_TEST) $(EMOJI_CLDR_FILES) \
    | $(GEN)/dicts
	$(PY) $(SCRIPTS)/emoji_panel.py $(EMOJI_AUTHORED)/panel-symbols.txt $(EMOJI_UNICODE_DATA) $(EMOJI_TEST) \
	  $(EMOJI_CLDR) $(EMOJI_AUTHORED) $(EMOJI_PANEL)

$(WORK)/checks/emoji.stamp: $(EMOJI_OUT) | $(TOOL) $(WORK)/checks
	$(TOOL) check-emoji $(ROOT) > $(WORK)/checks/emoji.log
	cat $(WORK)/checks/emoji.log
	touch $@
