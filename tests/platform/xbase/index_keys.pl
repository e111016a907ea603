#!/usr/bin/perl
# Prints the keys of an NTX file or of one tag of a CDX bag in the order a
# walk through the tree meets them, one "record-number hex-of-key" per line,
# read with XBase::Index (Debian package libdbd-xbase-perl), a reader written
# independently of our engine. Character keys only.
#   index_keys.pl FILE.NTX
#   index_keys.pl FILE.CDX TAG
use strict;
use warnings;
use XBase::Index;

my ($file, $tag) = @ARGV;
die "usage: $0 file [tag]\n" unless defined $file;
my %opts = (type => 'C');
$opts{tag} = $tag if defined $tag;
my $index = XBase::Index->new($file, %opts)
  or die "cannot open $file: " . (XBase::Index->errstr || 'unknown error') . "\n";
$index->prepare_select or die "cannot walk $file: " . $index->errstr . "\n";
while (my ($key, $recno) = $index->fetch) {
  print "$recno ", unpack('H*', $key), "\n";
}
my $err = $index->errstr;
die "walk of $file stopped: $err\n" if $err;
