#!/usr/bin/env python3
"""Writes the profile-reader corpus: awkward INI files, one idea per file, beside this script.

Run by scripts/regen-profile-dumps.sh before it asks Windows (through Wine) for the expected
dumps. The files are committed, so the tests need neither this script nor Wine."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    if isinstance(data, str):
        data = data.encode('latin-1')
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


def alpha(n, last='Z'):
    """n characters a..z repeated, the last one marked so that a cut is visible."""
    return ''.join(chr(ord('a') + i % 26) for i in range(n - 1)) + last


# --- blanks, quotes, comments, odd lines --------------------------------------------------------
write('spacing.ini',
      '[ Spaced Section ]\n'
      '  key one  \t=  \t value with  inner  blanks \t \n'
      '\tk2\t=\tv2\t\n'
      '\x0bk3\x0b=\x0bv3\x0b\n'
      '\x0ck4\x0c=\x0cv4\x0c\n'
      '\x1ak5\x1a=\x1av5\x1a\n'
      '\xa0k6\xa0=\xa0v6\xa0\n'
      '\x85k7\x85=\x85v7\x85\n'
      '\x01k8\x01=\x01v8\x01\n'
      '\x1ck9\x1f=\x1ev9\x1d\n'
      'k10 =\n'
      'k11=   \n'
      '[\tTabbed\t]\n'
      'k=1\n')

write('quotes.ini',
      '[Q]\n'
      'double="quoted"\n'
      "single='quoted'\n"
      'padded=  " keeps inner blanks "  \n'
      'open_only="unbalanced\n'
      'close_only=unbalanced"\n'
      'inside=a"b"c\n'
      'twice=""twice""\n'
      'empty_pair=""\n'
      "empty_single=''\n"
      'lone="\n'
      "lone_single='\n"
      'mixed="x\'\n'
      'mixed2=\'x"\n'
      'trailing_text="a" b\n'
      'three="""\n'
      'quoted_name"="v\n'
      '"quoted name"=v\n')

write('comments.ini',
      '; leading comment\n'
      '[C]\n'
      ';commented=1\n'
      '   ; indented=2\n'
      '# hash=3\n'
      '#hash2=4\n'
      'semi_value=a ; not a comment\n'
      'k=v\n'
      ';\n'
      'after=5\n')

write('lines.ini',
      '[L]\n'
      'no_equals\n'
      'a=b=c\n'
      'empty_value=\n'
      'my key = spaced name\n'
      'x\n'
      'x=hidden by the line above\n'
      '[EmptyName]\n'
      'before=1\n'
      '=value without name\n'
      '=second one dropped\n'
      'after=2\n'
      '[EmptyNameSpaced]\n'
      '  = v\n'
      'after=3\n')

write('headers.ini',
      'top=before any section\n'
      '[Open\n'
      'k=1\n'
      '[B]junk after bracket\n'
      'k=2\n'
      '[C] ] x\n'
      'k=3\n'
      '[]\n'
      'k=4\n'
      '[D]]\n'
      'k=5\n'
      '[E]=x\n'
      'k=6\n'
      '   [F]   \n'
      'k=7\n'
      'k=[G]\n'
      '[[H]\n'
      'k=8\n'
      '[ ]\n'
      'k=9\n')

write('brackets.ini',
      '[;A]\n'
      'k=1\n'
      ';[B]\n'
      'k=2\n'
      '[C];not a comment either\n'
      'k=3\n'
      'mid=a\x1ab\n'
      '\x1a\n'
      '[D]\n'
      'k=4\n'
      '#[E]\n'
      'k=5\n')

write('duplicates.ini',
      '[Dup]\n'
      'k=first\n'
      'K=second\n'
      'other=1\n'
      '[dup]\n'
      'k=third\n'
      'only_in_second=1\n'
      '[Other]\n'
      'k=x\n'
      '[DUP]\n'
      'k=fourth\n')

# --- line ends ----------------------------------------------------------------------------------
BODY = '[A]{n}k1=1{n}k2=two{n}[B]{n}k=3{n}'
write('ends_crlf.ini', BODY.format(n='\r\n'))
write('ends_lf.ini', BODY.format(n='\n'))
write('ends_cr.ini', BODY.format(n='\r'))
write('ends_mixed.ini', '[A]\r\r\nk1=1\n\rk2=2\r\n\r\nk3=3\r[B]\nk4=4\rk5=5\r\n')
write('no_final_newline.ini', '[A]\r\nk=1\r\nlast=no newline')
write('empty.ini', '')
write('blank.ini', ' \r\n\t\n\n\r\n   ')

# --- bytes and encodings ------------------------------------------------------------------------
write('high_bytes.ini',
      b'[\xe9t\xe9]\n\xe9=lower\n\xc9=upper\n\x8a=S caron\n\x9a=s caron\n'
      b'all=' + bytes(range(0x80, 0x100)) + b'\n'
      b'[\xc9T\xc9]\nk=1\n')
write('bom_utf8.ini', b'\xef\xbb\xbf[A]\nk=\xc3\xa9\xe2\x82\xac\xc5\xa0\n'
      b'hebrew=\xd7\x90\xd7\x91\ninvalid=a\xffb\n[\xc3\x89]\nk=1\n')
write('bom_utf16le.ini', '\ufeff[A]\r\nk=\u00e9\u20ac\u0160\r\nhebrew=\u05d0\r\n'.encode('utf-16-le'))
write('bom_utf16be.ini', '\ufeff[A]\r\nk=\u00e9\u20ac\r\n'.encode('utf-16-be'))
write('bom_only.ini', b'\xef\xbb\xbf')
# Ill-formed and awkward UTF-8 and UTF-16. (Characters that Windows maps to a look-alike, such as
# U+0100 to "A" or U+3000 to a blank, are left out: the reader turns them into '?'.)
write('bom_utf8_edges.ini',
      b'\xef\xbb\xbf[A]\n'
      b'beyond_bmp=x\xf0\x9f\x98\x80y\n'
      b'truncated=x\xe2\x82y\n'
      b'truncated_at_end=\xe2\x82\n'
      b'c1=x\xc2\x80\xc2\x81\xc2\x9fy\n'
      b'overlong=x\xc0\xafy\n'
      b'surrogate=x\xed\xa0\x80y\n'
      b'lone_continuation=x\x80y\n'
      b'too_big=x\xf5\x80y\n'
      b'nbsp=\xc2\xa0v\xc2\xa0\n'
      b'next_line=\xc2\x85v\xc2\x85\n'
      b'[\xc3\xa9t\xc3\xa9]\n\xc3\x89=upper\n\xc3\xa9=lower\n'
      b'last=no newline\xe2')
write('bom_utf16le_edges.ini',
      '\ufeff[A]\r\nbeyond_bmp=x\U0001F600y\r\nlone=x\ud800y\r\nlone_low=x\udc00y\r\n'
      'c1=x\u0080\u0081y\r\nnbsp=\u00a0v\u00a0\r\nlf_only=1\nlone_cr=2\rend=3\r\n'
      .encode('utf-16-le', 'surrogatepass'))
# (An odd last byte is left out: Windows pairs it with an undefined byte; the reader drops it.)

write('utf16_without_bom.ini', '[A]\r\nk=v\r\n'.encode('utf-16-le'))
write('nul_bytes.ini',
      b'[A]\nk=a \x00b\nm\x00n=2\n"q"=\x00"x"\nz=1\n[B\x00C]\nn=1\n[\x00]\nhidden=1\n[D]\nk=x\n')

# --- buffer sizes -------------------------------------------------------------------------------
lines = ['[V]']
for n in (2045, 2046, 2047, 2048, 2049, 3000):
    lines.append('v%d=%s' % (n, alpha(n)))
# Quoted values: the pair goes, then the 2047-character cut. (An inner text of exactly 2047
# characters is left out: Wine's emulation loses its last character there.)
for inner in (2045, 2046, 2048, 2049, 3000):
    lines.append('q%d="%s"' % (inner, alpha(inner, 'E')))
lines.append('long_%s=long name' % ('n' * 5000))
write('long_values.ini', '\n'.join(lines) + '\n')

write('long_names.ini', '[%s]\nk=1\n[B]\n%s=2\nm=3\n' % ('S' * 20000, 'K' * 20000))


def sections(first_len, count, name_len, tail_names):
    """A padding section, then count sections of name_len characters, then tail_names."""
    out = ['[%s]' % ('P' * first_len), 'k=pad']
    for i in range(count):
        out += ['[S%0*d]' % (name_len - 1, i), 'k=%d' % i]
    for t in tail_names:
        out += ['[%s]' % t, 'k=tail']
    return '\n'.join(out) + '\n'


# 16382 bytes hold the names with their NULs (the buffer's last two bytes close the list).
# cut: 1637 names of 10 bytes after a 2-byte one leave 10 bytes; the next name has 12 characters.
write('sections_overflow_cut.ini', sections(1, 1637, 9, ['Cut_here_xyz', 'Never']))
# exact: the next name has exactly the 10 characters left; it is listed whole and ends the list.
write('sections_overflow_exact.ini', sections(1, 1637, 9, ['Exactly_10', 'Never']))
# full: one character less fills the buffer; nothing after it is listed.
write('sections_overflow_full.ini', sections(1, 1637, 9, ['Fits_9chr', 'Never']))
# plain: 1700 names of 11 bytes, cut somewhere in the middle of one.
write('sections_overflow_many.ini', sections(10, 1700, 10, []))


def keys(first_len, count, name_len, tail_names, noise):
    out = ['K' * first_len + '=pad']
    for i in range(count):
        out.append('K%0*d=%d' % (name_len - 1, i, i))
        if noise and i % 100 == 0:   # comments and lines without '=' take no room
            out += [';comment %d=x' % i, 'no equals %d' % i]
    out += ['%s=tail' % t for t in tail_names]
    return out


write('keys_overflow.ini', '\n'.join(
    ['[Cut]'] + keys(1, 1637, 9, ['Cut_here_xyz', 'Never'], True) +
    ['[Exact]'] + keys(1, 1637, 9, ['Exactly_10', 'Never'], False) +
    ['[Full]'] + keys(1, 1637, 9, ['Fits_9chr', 'Never'], False) +
    ['[Many]'] + keys(10, 1700, 10, [], False)) + '\n')
