<?php
/**
 * Phase between activating and the checks: gives the site the test's theme and a published
 * post that shows slider 1, and prints that post's address ("URL <address>") for the test to
 * load over HTTP. The test has copied the theme into the content folder.
 */
define( 'WP_ADMIN', true );
require __DIR__ . '/env.php';
require __DIR__ . '/common.php';

wp_set_current_user( lr_admin_id() );
switch_theme( 'frame-test' );
lr_check( 'frame-test' === get_stylesheet() && wp_get_theme()->exists(), 'the test theme is active', wp_get_theme()->errors() );
$lr_post = wp_insert_post(
	array(
		'post_title'   => 'Slider 1 over HTTP',
		'post_content' => "Before\n\n[lumarail id=\"1\"]\n\nAfter",
		'post_status'  => 'publish',
	)
);
lr_check( is_int( $lr_post ) && $lr_post > 0, 'a post shows slider 1' );
echo 'URL ' . get_permalink( $lr_post ) . "\n";
lr_finish();
