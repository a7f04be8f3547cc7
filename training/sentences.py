"""Sentences from a word list: random content words joined by common short
words, with the punctuation that changes espeak's prosody."""

import re

WORD_LIST = "/usr/share/dict/american-english"

FUNCTION_WORDS = ("the a an of to and in is it that was for on are with as his they at be this from have or by "
                  "one had not but what all were when we there can your which their if do will each about how up "
                  "out them then she many some so these would other into has more her two like him see time could "
                  "no make than first been its who now people my made over did down only way find use may water "
                  "long little very after words called just where most know").split()


def content_words(path=WORD_LIST):
    """Plain lower-case words of 2 to 10 letters (no names, no possessives)."""
    with open(path, encoding="utf-8", errors="replace") as source:
        words = {line.strip() for line in source}
    return sorted(word for word in words if re.fullmatch(r"[a-z]{2,10}", word))


def sentence(random, words):
    """One sentence of 3 to 14 words, sometimes two clauses."""
    count = random.randint(3, 14)
    chosen = []
    for _ in range(count):
        if random.random() < 0.35:
            chosen.append(random.choice(FUNCTION_WORDS))
        else:
            chosen.append(random.choice(words))
    if count > 6 and random.random() < 0.4:
        chosen[random.randint(2, count - 3)] += ","
    text = " ".join(chosen)
    return text[0].upper() + text[1:] + random.choice([".", ".", ".", "?", "!"])
