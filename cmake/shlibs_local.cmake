# Run by cpack before it builds the .deb of a cross build against unpacked packages: the C
# library's dependency, for dpkg-shlibdeps, which reads debian/shlibs.local before anything else.
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/debian/shlibs.local" "${CPACK_SCORE_REPORT_SHLIBS_LOCAL}\n")
