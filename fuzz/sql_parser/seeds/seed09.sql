-- comment
SELECT /* inline */ * FROM t WHERE D = '2000-01-01'