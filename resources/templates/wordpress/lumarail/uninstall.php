<?php
/**
 * Removes everything the plugin added: the sliders' folders, its options and the messages
 * it kept for users. WordPress runs this file alone when the plugin is deleted.
 *
 * @package Lumarail
 */

defined( 'WP_UNINSTALL_PLUGIN' ) || exit;

require_once __DIR__ . '/helpers.php';

/**
 * Removes the plugin's data from the current site.
 *
 * @return void
 */
function lumarail_uninstall_site() {
	global $wpdb;
	$storage = lumarail_storage();
	if ( ! is_wp_error( $storage ) ) {
		lumarail_remove_dir( $storage['dir'] );
	}
	foreach ( lumarail_option_names() as $option ) {
		delete_option( $option );
	}
	// Messages kept for users' next admin page are transients named after the plugin.
	$names = $wpdb->get_col( // phpcs:ignore WordPress.DB.DirectDatabaseQuery -- one-off clean-up.
		$wpdb->prepare(
			"SELECT option_name FROM {$wpdb->options} WHERE option_name LIKE %s OR option_name LIKE %s",
			$wpdb->esc_like( '_transient_lumarail_' ) . '%',
			$wpdb->esc_like( '_transient_timeout_lumarail_' ) . '%'
		)
	);
	foreach ( $names as $name ) {
		delete_option( $name );
	}
}

if ( is_multisite() ) {
	foreach ( get_sites(
		array(
			'fields' => 'ids',
			'number' => 0,
		)
	) as $lumarail_site ) {
		switch_to_blog( $lumarail_site );
		lumarail_uninstall_site();
		restore_current_blog();
	}
} else {
	lumarail_uninstall_site();
}
