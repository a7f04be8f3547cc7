"""The phones the aligner is given: IPA from espeak-ng mapped to the US English
model's phones (bilabials stay bilabials in every language), the CMU
dictionary's spellings, and the matching used to measure the aligner."""

import shutil

import pytest

import align
import aligner_check


@pytest.mark.parametrize("ipa, phones", [
    ("p", ["P"]), ("b", ["B"]), ("m", ["M"]), ("ˈa", ["AA"]), ("ɑ̃", ["AA"]), ("pʲ", ["P"]), ("bʲ", ["B"]),
    ("mː", ["M"]), ("tʃ", ["CH"]), ("ɲ", ["N", "Y"]), ("ʁ", ["R"]), ("ʔ", []), ("β", ["W"]), ("ts", ["T", "S"]),
    ("aɪ", ["AY"]), ("ɡʲ", ["G"]), ("ʂː", ["SH"]),
])
def test_ipa_phones_map_to_the_nearest_model_phones(ipa, phones):
    assert align.ipa_to_cmu(ipa) == phones


def test_every_mapped_phone_is_one_of_the_model():
    for phones in align.IPA_TO_CMU.values():
        assert set(phones) <= set(align.CMU_PHONES)
    for phones in aligner_check.ESPEAK_TO_CMU.values():
        assert set(phones) <= set(align.CMU_PHONES)


@pytest.mark.skipif(shutil.which("espeak-ng") is None, reason="espeak-ng is not installed")
@pytest.mark.parametrize("language, text, first_phones", [
    ("it", "buongiorno mamma", [["B"], ["M", "AA", "M"]]),
    ("ru", "мама папа", [["M", "AA", "M", "AA"], ["P", "AA", "P", "AA"]]),
    ("es", "bien, favor", [["B"], ["F", "AA", "W"]]),
])
def test_other_languages_keep_their_bilabials(language, text, first_phones):
    words = align.espeak_words(text, language)
    assert len(words) == len(first_phones)
    for word, expected in zip(words, first_phones):
        assert word[:len(expected)] == expected


def test_dictionary_spells_words_without_stress(tmp_path):
    path = tmp_path / "small.dict"
    path.write_text("pound P AW1 N D\npound(2) P AW1 N\nkey K IY1\n", encoding="utf-8")
    dictionary = align.Dictionary(str(path))
    assert dictionary.words("The Pound, key!")[-2:] == [["P", "AW", "N", "D"], ["K", "IY"]]


def test_grammar_allows_a_pause_between_words_only():
    grammar = align._grammar([["P", "AA"], ["M"]])
    assert grammar.endswith("public <utterance> = [sil] ph_p ph_aa [sil] ph_m [sil] ;\n")


def test_matching_pairs_equal_phones_on_a_least_edit_path():
    truth = ["DH", "AH", "P", "AW", "N", "D"]
    aligned = ["DH", "IY", "P", "AW", "N"]
    assert aligner_check.match(truth, aligned) == [(0, 0), (2, 2), (3, 3), (4, 4)]
