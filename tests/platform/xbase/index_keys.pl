#!/usr/bin/perl
# Prints the keys of an NTX file or of one tag of a CDX bag in the order a
# walk through the tree meets them, one "record-number hex-of-key" per line,
# read with XBase::Index (Debian package libdbd-xbase-perl), a reader written
# independently of our engine. Character keys are printed in hex; with TYPE N
# a CDX tag's binary keys (numbers, and dates as their Julian day number) are
# printed as the numbers the reader decodes.
#   index_keys.pl FILE.NTX
#   index_keys.pl FILE.CDX TAG [TYPE]
use strict;
use warnings;
use XBase::Index;

my ($file, $tag, $type) = @ARGV;
die "usage: $0 file [tag [type]]\n" unless defined $file;
$type = 'C' unless defined $type;
my %opts = (type => $type);
$opts{tag} = $tag if defined $tag;
my $index = XBase::Index->new($file, %opts)
  or die "cannot open $file: " . (XBase::Index->errstr || 'unknown error') . "\n";
$index->prepare_select or die "cannot walk $file: " . $index->errstr . "\n";
while (my ($key, $recno) = $index->fetch) {
  print "$recno ", ($type eq 'C' ? unpack('H*', $key) : $key), "\n";
}
my $err = $index->errstr;
die "walk of $file stopped: $err\n" if $err;
